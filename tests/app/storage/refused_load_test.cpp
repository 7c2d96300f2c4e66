// Guards against: a loaded record that cannot be drawn switching the editor to preview or
// replacing the design on the canvas.
#include <gtest/gtest.h>

#include "editor/util_ItemInfo.h"
#include "tests/app/storage/EditorTest.h"

using namespace storagetest;
using S = util_SaveData;

namespace {

class RefusedLoad : public EditorTest {};

TEST_F(RefusedLoad, ARecordThatCannotBeDrawnLeavesTheEditorOutOfPreview) {
  storeSlots({0});
  S::g_saveItemInfoArr[0].jitemCnt = 101;  // more jewels than the 100 slots
  const int32_t baseBefore = util_ItemInfo::g_baseID;
  ASSERT_TRUE(tap("onLoad"));
  main->m_obj_msgPanel->hidePanl();  // the entry's own preview already refused it
  ASSERT_TRUE(tap("m_pref_loadItemPanel0/onSelect"));
  ASSERT_TRUE(tap("m_loadDataKakuninnPanel/selectItem2"));
  step(2);
  EXPECT_TRUE(msgShown());
  EXPECT_FALSE(visible("m_swBackWord2")) << "preview opened";
  EXPECT_FALSE(visible("m_prevBtnPanel"));
  EXPECT_EQ(util_ItemInfo::g_baseID, baseBefore);
}

}  // namespace
