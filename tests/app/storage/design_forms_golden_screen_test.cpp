// Guards against: a change to the design's field table (or to the code that walks it) that moves,
// renames, drops or adds a member of the model printer after a design is loaded onto the
// editor's canvas. The bytes that ship are kept under tests/data/golden/ and compared byte for
// byte.
#include "editor/util_ItemInfo.h"
#include "storage/DesignRecord.h"
#include "tests/app/storage/EditorTest.h"
#include "tests/support/Golden.h"

using namespace storagetest;

namespace {

class DesignFormsGoldenScreen : public EditorTest {};

TEST_F(DesignFormsGoldenScreen, ModelPrinterAfterLoadingADesign) {
  ASSERT_TRUE(showPanel2(*main->m_obj_tiaraPanel, sampleRecord(10001, 2, 1)));
  lumitest::expectGolden("model_printer.json", util_ItemInfo::toJson().dump());
}

}  // namespace
