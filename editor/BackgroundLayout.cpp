/*
 * Builds the editor's two background layers and the panel that edits them. buildBackLayers must
 * run first, because buildBackColorPanel hands the layers' handles to the panel and reads their
 * tints as the pickers' first colours. The panel then gets one cell for each catalogue pattern,
 * and each cell adds its highlight frame to the panel's list. kFirstBackPattern ties the parts
 * together: it picks the layer's sprite, the panel's current id and the frame that starts lit, so
 * all three agree at the start.
 */
#include "editor/BackgroundLayout.h"

#include <string>

#include "common/panels/PanelLayouts.h"
#include "editor/pref_selectBackPtnBtn.h"
#include "platform/Button.h"
#include "platform/ColorPicker.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/ScrollList.h"
#include "platform/Shape.h"
#include "platform/Text.h"
#include "platform/UiKit.h"
#include "platform/core/PartsCatalogue.h"

using ui::Style;
using ui::Theme;

namespace {

constexpr Vec2 kScreen{1440, 2560};
constexpr Color kFirstColour{0.91f, 0.86f, 0.96f, 1};   // soft lilac
constexpr Color kFirstPattern{1.0f, 1.0f, 1.0f, 0.6f};  // white, partly transparent
// Thumbnails show the pattern on a lilac ground, as the first look has it.
constexpr Color kThumbGround{0.80f, 0.70f, 0.90f, 1};

// About six and a half cells are in view at once (1340 / 205); the rest are reached by scrolling
// sideways.
constexpr float kListW = 1340, kListH = 290, kCellW = 205;

// With `fill` on, the image paints its area even without a sprite, which the plain colour layer
// relies on. Aspect is not kept, so a picture stretches over the whole screen size.
Object& layer(Object& parent, const std::string& name, bool fill) {
  Object& o = parent.addChild(name);
  o.size = kScreen;
  auto& img = o.add<Image>();
  img.fillWhenEmpty = fill;
  img.preserveAspect = false;
  return o;
}

ColorPicker& picker(Object& card, const std::string& name, const std::string& caption, float x, Color first) {
  Object& cap = ui::label(card, name + "Caption", {x, 215}, {620, 70}, caption, 46, Theme::ink, true);
  cap.get<Text>()->align = Text::Align::Left;
  // Drawn at 0.8 so the hex read-out fits beside the bars.
  Object& o = card.addChild(name);
  // Scaled, the picker takes 624 by 216. At x = -345 and 345 the two span 33 to 657 on either side
  // of the centre, inside the card's half width of 700.
  o.position = {x, 60, 0};
  o.size = {780, 270};
  o.scale = {0.8f, 0.8f, 1};
  auto& p = o.add<ColorPicker>();
  p.setColor(first);
  return p;
}

void patternButton(Object& content, const CatalogueItem& it, Vec2 pos, obj_backColorPanel& panel) {
  const std::string id = std::to_string(it.id);
  // The "no pattern" entry gets a white ground and a cross, so no "back/" picture is asked for
  // under its id.
  const bool none = it.id == obj_backColorPanel::NO_BACK_ID;
  Object& cell = content.addChild("cell_" + id);
  cell.position = {pos.x, pos.y, 0};
  cell.size = {kCellW, kListH};

  Object& b = ui::box(cell, "pattern_" + id, {0, 22}, {176, 204}, none ? Color{1, 1, 1, 1} : kThumbGround, 30,
                      Theme::paperEdge, 4);
  auto& btn = b.add<pref_selectBackPtnBtn>();
  btn.obj_colorPanel = panel.handleAs<obj_backColorPanel>();
  btn.m_itemID = it.id;
  // The click holds a handle and tests it before use, so a tap does nothing once the component is
  // gone. The id is read at the tap, not when the button is built.
  b.add<Button>().onClick([h = btn.handleAs<pref_selectBackPtnBtn>()] {
    if (h) h->onBtn(h->m_itemID);
  });
  if (none) {
    ui::picture(b, "picture", "ui/close", {0, 0}, {96, 96}, Theme::accentDark);
  } else {
    // A third of the screen's size: enough of the pattern to recognise it.
    Object& pic = ui::picture(b, "picture", "back/" + id, {0, 0}, {480, 853}, {1, 1, 1, 0.95f});
    pic.get<Image>()->preserveAspect = false;
  }
  ui::label(cell, "name", {0, -112}, {kCellW, 50}, it.name, 34, Theme::ink);
  // The frame is a sibling of the button, at the same centre and 12 units larger on each side.
  Object& frame = ui::picture(cell, "chosen", "ui/highlight_frame", {0, 22}, {200, 228}, Theme::accent);
  frame.get<Image>()->preserveAspect = false;
  frame.setActive(it.id == kFirstBackPattern);
  panel.m_ptnFrames.emplace_back(it.id, frame.handle());
}

}  // namespace

// The colour layer is added first so that the pattern lies above it. The result holds plain
// pointers into the parent's tree and owns nothing.
BackLayers buildBackLayers(Object& parent) {
  BackLayers l;
  l.colour = &layer(parent, "m_obj_backImg", true);
  l.colour->get<Image>()->tint = kFirstColour;
  l.pattern = &layer(parent, "m_obj_backImg2", false);
  Image& pattern = *l.pattern->get<Image>();
  pattern.setSprite("back/" + std::to_string(kFirstBackPattern));
  pattern.tint = kFirstPattern;
  return l;
}

obj_backColorPanel& buildBackColorPanel(Object& parent, const BackLayers& layers, Handle<Image> backdrop) {
  // Opaque: it lies over the selection panel.
  Object& card = ui::box(parent, "m_obj_backColorPanel", {0, -865}, {1400, 820}, {0.99f, 0.97f, 1.0f, 1});
  auto& panel = card.add<obj_backColorPanel>();
  Handle<Component> self = panel.handleAs<Component>();
  panel.m_obj_backImg = layers.colour->handle();
  panel.m_obj_backImg2 = layers.pattern->handle();
  panel.m_backImg = layers.colour->get<Image>()->handleAs<Image>();
  panel.m_backImg2 = layers.pattern->get<Image>()->handleAs<Image>();
  panel.m_toumeiImg = backdrop;
  panel.m_nowPtnID = kFirstBackPattern;

  Object& title = ui::label(card, "title", {-360, 320}, {600, 90}, "Background", 60, Theme::ink, true);
  title.get<Text>()->align = Text::Align::Left;
  ui::button(card, "hidePanel", {600, 320}, {kTouchSide, kTouchSide}, "", "ui/close", self, "hidePanel", Style::Icon);

  // Object names differ from the selection panel's "m_colorPicker", which scripts reach unqualified.
  panel.m_colorPicker =
      picker(card, "m_backColorPicker", "Colour", -345, layers.colour->get<Image>()->tint).handleAs<ColorPicker>();
  panel.m_colorPicker2 = picker(card, "m_backColorPicker2", "Pattern colour", 345, layers.pattern->get<Image>()->tint)
                             .handleAs<ColorPicker>();
  // Comes after both picker handles are assigned, as the call is passed no pickers of its own.
  panel.registerPickers();

  Object& ptnCap = ui::label(card, "patternCaption", {-360, -85}, {600, 70}, "Pattern", 46, Theme::ink, true);
  ptnCap.get<Text>()->align = Text::Align::Left;
  const PartsCatalogue& parts = PartsCatalogue::shipped();
  Object& listObj = card.addChild("m_backPtnScrollView");
  listObj.position = {0, -262, 0};
  listObj.size = {kListW, kListH};
  auto& list = listObj.add<ScrollList>();
  list.vertical = false;
  // The extra 10 is a margin of 5 at each end. Positions count from the list's centre, so cell 0
  // is centred at -670 + 5 + 102.5 = -562.5 and cell 1 at -357.5.
  list.contentLength = kCellW * float(parts.patterns.size()) + 10;
  for (size_t i = 0; i < parts.patterns.size(); ++i)
    patternButton(list.content(), parts.patterns[i], {-kListW / 2 + 5 + kCellW * (float(i) + 0.5f), 0}, panel);

  card.setActive(false);
  return panel;
}
