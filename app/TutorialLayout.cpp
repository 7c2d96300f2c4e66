#include "app/TutorialLayout.h"

#include <cassert>
#include <string>

#include "app/go_Main.h"
#include "app/ttrCoachMark.h"
#include "app/ttrVeil.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "platform/Text.h"
#include "platform/UiKit.h"

using ui::Theme;

namespace {

constexpr Vec2 kHand{150, 150};
constexpr Color kWhite{1, 1, 1, 1};

Handle<pref_selectItemPanel> findItem(const std::vector<Handle<pref_selectItemPanel>>& items, int32_t id) {
  for (auto& h : items)
    if (h && h->m_itemID == id) return h;
  return {};
}

Object& stepObject(Object& panel, obj_ttrPanel& ttr, int n) {
  const std::string num = std::to_string(n);
  Object& o = panel.addChild("m_ttrBtn" + num);
  o.add<Button>().bind(ttr.handleAs<Component>(), "onBtn" + num);
  o.setActive(false);
  return o;
}

Object& hand(Object& parent, Vec2 pos, float angle) {
  Object& h = ui::picture(parent, "pointer", "ui/pointer", pos, kHand);
  h.euler = {0, 0, angle};
  h.get<Image>()->raycastTarget = false;
  return h;
}

Object& card(Object& parent, Vec2 pos, Vec2 size, const std::string& text, float fontSize) {
  Object& c = ui::box(parent, "card", pos, size, Theme::accent, std::min(size.x, size.y) / 2, kWhite, 6);
  c.get<Shape>()->raycastTarget = false;  // only the step control takes the press
  ui::label(c, "caption", {0, 0}, {size.x - 60, size.y - 20}, text, fontSize, kWhite, true);
  return c;
}

// A step control laid over `target`: a gold ring round it, the pointer at `handOffset` from its
// centre (tip towards it, never over its centre) and a caption card at `cardPos` from the pointer.
Handle<Object> over(Object& panel, obj_ttrPanel& ttr, int n, Object* target, Vec2 handOffset, Vec2 cardPos,
                    Vec2 cardSize, const std::string& text) {
  Object& o = stepObject(panel, ttr, n);
  auto& catcher = o.add<Shape>();
  catcher.fill = {0, 0, 0, 0};
  catcher.raycastTarget = true;
  Object& mark = o.addChild("mark");
  Object& ring =
      ui::picture(mark, "ring", "ui/highlight_frame", {0, 0}, {target->size.x + 36, target->size.y + 36}, Theme::gold);
  ring.get<Image>()->preserveAspect = false;
  ring.get<Image>()->raycastTarget = false;
  card(mark, handOffset + cardPos, cardSize, text, 48);
  Object& h = hand(mark, handOffset, 0);
  auto& cm = o.add<ttrCoachMark>();
  cm.target = target->handle();
  cm.mark = mark.handle();
  cm.ring = ring.handle();
  cm.catcher = catcher.handleAs<Shape>();
  cm.pulse = h.handle();
  cm.refresh();
  return o.handle();
}

}  // namespace

obj_ttrPanel& buildTtrPanel(Object& parent, go_Main& main, obj_selectPanel& select) {
  Object& root = parent.addChild("m_obj_ttrPanel");
  auto& ttr = root.add<obj_ttrPanel>();
  ttr.m_go_Main = main.handleAs<go_Main>();
  ttr.m_obj_selectPanel = select.handleAs<obj_selectPanel>();
  ttr.m_pref_selectItemPanel10001 = findItem(select.m_pref_selectItembaseArr, 10001);
  ttr.m_pref_selectItemPanel100000 = findItem(select.m_pref_selectItemJWArr, 100000);
  assert(ttr.m_pref_selectItemPanel10001 && ttr.m_pref_selectItemPanel100000 && select.m_nextBtn &&
         select.m_previewBtn && main.m_swBack &&
         "the tutorial needs base 10001 and jewel 100000 in the catalogue, and the editor built before it");

  Object& veilObj = root.addChild("veil");
  veilObj.size = {4000, 6000};
  auto& veil = veilObj.add<ttrVeil>();

  // Palette buttons: the pointer below, pointing up at the button's lower edge; the card to its
  // right, over the next palette row.
  ttr.m_ttrBtn1 = over(root, ttr, 1, &ttr.m_pref_selectItemPanel10001->object(), {6, -150}, {510, -6}, {880, 120},
                       "Tap here to choose this tiara");
  // Header buttons: the pointer below; the card to the left, along the header row.
  ttr.m_ttrBtn2 =
      over(root, ttr, 2, select.m_nextBtn.get(), {4, -122}, {-687, 122}, {970, 112}, "Now pick your jewels");
  ttr.m_ttrBtn3 = over(root, ttr, 3, &ttr.m_pref_selectItemPanel100000->object(), {6, -160}, {510, -6}, {880, 120},
                       "Tap here to place a jewel");
  ttr.m_ttrBtn4 =
      over(root, ttr, 4, select.m_previewBtn.get(), {4, -122}, {-687, 122}, {970, 112}, "See it in preview");
  // Step 5 lies over the preview's overlay, which covers the whole screen.
  ttr.m_ttrBtn5 = over(root, ttr, 5, main.m_swBack.get(), {0, -1060}, {0, 180}, {900, 140}, "Tap to continue");
  ttr.m_ttrBtn5->child("mark")->child("ring")->setActive(false);
  // Step 6: a card in the middle; the veil leaves only the card open.
  {
    Object& o = stepObject(root, ttr, 6);
    o.position = {0, -360, 0};
    o.size = {1160, 320};
    auto& catcher = o.add<Shape>();
    catcher.fill = {0, 0, 0, 0};
    catcher.raycastTarget = true;
    Object& mark = o.addChild("mark");
    // Nearly square corners: the veil's hole is the card's rectangle.
    Object& c = ui::box(mark, "card", {0, 0}, {1160, 320}, Theme::accent, 16, kWhite, 6);
    c.get<Shape>()->raycastTarget = false;
    ui::label(c, "title", {0, 55}, {1080, 110}, "You're ready!", 84, kWhite, true);
    ui::label(c, "caption", {0, -65}, {1080, 80}, "Tap to start designing", 54, kWhite, false);
    Object& h = hand(mark, {470, -200}, 20);
    auto& cm = o.add<ttrCoachMark>();
    cm.mark = mark.handle();
    cm.pulse = h.handle();
    ttr.m_ttrBtn6 = o.handle();
  }
  veil.steps = {ttr.m_ttrBtn1, ttr.m_ttrBtn2, ttr.m_ttrBtn3, ttr.m_ttrBtn4, ttr.m_ttrBtn5, ttr.m_ttrBtn6};

  root.setActive(false);
  return ttr;
}
