// Guards against: a colour picker whose before-swatch shows the wrong colour (not the selected
// jewel's, not the one new jewels get, not the chosen base colour button's, not its own
// background layer's), and a swatch that sets the picker's colour or sends a change.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/obj_backColorPanel.h"
#include "tests/app/editor/EditorFixture.h"

namespace {

class PickerSwatch : public EditorFixture {};

constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kGrey{0.5f, 0.5f, 0.5f, 1};

TEST_F(PickerSwatch, ShowsTheColourTheNextChangeWillReplaceAndChangesNothing) {
  obj_backColorPanel& back = *obj("m_obj_backColorPanel").get<obj_backColorPanel>();
  struct Case {
    const char* what;
    ColorPicker* picker;
    std::function<void()> arrange;
    Color want;
  } cases[] = {
      {"base palette, colour button 2", panel().m_colorPicker.get(),
       [&] {
         panel().doSelect(10002, 1, 2, 1.0f);  // a base with two colour layers
         panel().m_img_colorBtn2->tint = kGreen;
         panel().onColorBtn2();
       },
       kGreen},
      {"jewel palette, a jewel selected", panel().m_colorPicker.get(),
       [&] {
         panel().onNextBtn();
         add().m_itemImg->tint = kRed;
       },
       kRed},
      {"jewel palette, none selected", panel().m_colorPicker.get(),
       [&] {
         canvas().offWaku();
         panel().m_img_colorBtn1->tint = kBlue;
       },
       kBlue},
      {"background colour", back.m_colorPicker.get(), [&] { back.m_backImg->tint = kGrey; }, kGrey},
      {"background pattern", back.m_colorPicker2.get(), [&] { back.m_backImg2->tint = kRed; }, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.picker, nullptr);
    c.arrange();
    int changes = 0;
    auto notify = c.picker->onChange;
    c.picker->onChange = [&] { ++changes; };
    const Color own = c.picker->color();
    auto shown = c.picker->replaced ? c.picker->replaced() : std::nullopt;
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->r, c.want.r);
    EXPECT_EQ(shown->g, c.want.g);
    EXPECT_EQ(shown->b, c.want.b);
    back.openPanel();
    engine_->render();  // drawing the swatch
    back.hidePanel();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(c.picker->color().r, own.r);
    EXPECT_EQ(c.picker->color().g, own.g);
    EXPECT_EQ(c.picker->color().b, own.b);
    c.picker->onChange = notify;
  }
}

}  // namespace
