#include "app/TutorialLayout.h"

#include <string>

#include "app/go_Main.h"
#include "app/ttrCoachMark.h"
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
  h.get<Image>()->raycastTarget = true;
  return h;
}

Object& card(Object& parent, Vec2 pos, Vec2 size, const std::string& text, float fontSize) {
  Object& c = ui::box(parent, "card", pos, size, Theme::accent, std::min(size.x, size.y) / 2, kWhite, 6);
  ui::label(c, "caption", {0, 0}, {size.x - 60, size.y - 20}, text, fontSize, kWhite, true);
  return c;
}

// A coach mark beside `target`: a gold ring round the control, the pointer at `handOffset` from
// the control's centre (tip towards it, never over its centre) and a caption card at `cardPos`
// from the pointer. The step object sits on the pointer, so a tap on its centre lands there.
Handle<Object> beside(Object& panel, obj_ttrPanel& ttr, int n, Object* target, Vec2 handOffset, Vec2 cardPos,
                      Vec2 cardSize, const std::string& text) {
  Object& o = stepObject(panel, ttr, n);
  o.size = kHand;
  Object& mark = o.addChild("mark");
  if (target) {
    Object& ring = ui::picture(mark, "ring", "ui/highlight_frame", {-handOffset.x, -handOffset.y},
                               {target->size.x + 36, target->size.y + 36}, Theme::gold);
    ring.get<Image>()->preserveAspect = false;
  }
  card(mark, cardPos, cardSize, text, 48);
  Object& h = hand(mark, {0, 0}, 0);
  auto& cm = o.add<ttrCoachMark>();
  cm.target = target ? target->handle() : Handle<Object>();
  cm.offset = handOffset;
  cm.mark = mark.handle();
  cm.pulse = h.handle();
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
  auto objOf = [](const Handle<pref_selectItemPanel>& h) -> Object* { return h ? &h->object() : nullptr; };

  // Palette buttons: the pointer below, pointing up at the button's lower edge; the card to its
  // right, over the next palette row.
  ttr.m_ttrBtn1 = beside(root, ttr, 1, objOf(ttr.m_pref_selectItemPanel10001), {6, -150}, {510, -6}, {880, 120},
                         "Tap here to choose this tiara");
  // Header buttons: the pointer below; the card to the left, along the header row.
  ttr.m_ttrBtn2 = beside(root, ttr, 2, select.m_nextBtn.get(), {4, -122}, {-687, 122}, {970, 112},
                         "Now pick your jewels");
  ttr.m_ttrBtn3 = beside(root, ttr, 3, objOf(ttr.m_pref_selectItemPanel100000), {6, -160}, {510, -6}, {880, 120},
                         "Tap here to place a jewel");
  ttr.m_ttrBtn4 = beside(root, ttr, 4, select.m_previewBtn.get(), {4, -122}, {-687, 122}, {970, 112},
                         "See it in preview");

  // Step 5: the whole screen, over the preview overlay.
  {
    Object& o = stepObject(root, ttr, 5);
    o.size = {4000, 6000};
    auto& catcher = o.add<Shape>();
    catcher.fill = {0, 0, 0, 0};
    catcher.radius = 0;
    catcher.raycastTarget = true;
    Object& mark = o.addChild("mark");
    card(mark, {0, -880}, {900, 140}, "Tap to continue", 56);
    Object& h = hand(mark, {0, -1060}, 0);
    auto& cm = o.add<ttrCoachMark>();
    cm.mark = mark.handle();
    cm.pulse = h.handle();
    ttr.m_ttrBtn5 = o.handle();
  }
  // Step 6: a card in the middle over a veil; a tap anywhere finishes.
  {
    Object& o = stepObject(root, ttr, 6);
    o.size = {4000, 6000};
    auto& veil = o.add<Shape>();
    veil.fill = {0.15f, 0.07f, 0.22f, 0.45f};
    veil.radius = 0;
    veil.raycastTarget = true;
    Object& mark = o.addChild("mark");
    Object& c = ui::box(mark, "card", {0, -360}, {1160, 320}, Theme::accent, 80, kWhite, 6);
    ui::label(c, "title", {0, 55}, {1080, 110}, "You're ready!", 84, kWhite, true);
    ui::label(c, "caption", {0, -65}, {1080, 80}, "Tap to start designing", 54, kWhite, false);
    Object& h = hand(mark, {470, -560}, 20);
    auto& cm = o.add<ttrCoachMark>();
    cm.mark = mark.handle();
    cm.pulse = h.handle();
    ttr.m_ttrBtn6 = o.handle();
  }

  root.setActive(false);
  return ttr;
}
