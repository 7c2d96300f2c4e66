#include "editor/EditorLayouts.h"

#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/UiKit.h"

using ui::Style;
using ui::Theme;

obj_tiaraPanel& buildTiaraCanvas(Object& parent, const std::string& name, bool isMain) {
  Object& root = parent.addChild(name);
  root.size = {1500, 1100};
  auto& canvas = root.add<obj_tiaraPanel>();
  canvas.m_isMain = isMain;
  Handle<Object>* layers[] = {&canvas.m_base1, &canvas.m_base2, &canvas.m_base3};
  Handle<Image>* images[] = {&canvas.m_img_base1, &canvas.m_img_base2, &canvas.m_img_base3};
  for (int k = 0; k < 3; ++k) {
    Object& layer = root.addChild("m_base" + std::to_string(k + 1));
    layer.size = {1500, 1100};
    auto& img = layer.add<Image>();
    *layers[k] = layer.handle();
    *images[k] = img.handleAs<Image>();
  }
  Object& jewels = root.addChild("m_Rect_jewePanel");
  jewels.size = {1600, 2440};
  canvas.m_Rect_jewePanel = jewels.handle();
  return canvas;
}

obj_selectPanel& buildSelectPanel(Object& parent, obj_tiaraPanel& canvas) {
  Object& root = ui::box(parent, "m_obj_selectPanel", {0, -830}, {1400, 880});
  auto& panel = root.add<obj_selectPanel>();
  panel.m_obj_tiaraPanel = canvas.handleAs<obj_tiaraPanel>();
  Object& cnt = ui::label(root, "m_cntText", {520, 380}, {300, 80}, "0 / 100", 52, Theme::ink, true);
  panel.m_cntText = cnt.get<Text>()->handleAs<Text>();
  return panel;
}
