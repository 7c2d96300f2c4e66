/*
 * Builds the title screen under `root`: the pictures and title texts, then the go_Start
 * controller, then the buttons that call it. The controller must exist before the buttons, since
 * each one is given its handle and the name of the operation to run. The indicator and the message
 * panel come last, and their handles are stored in the controller.
 */
#include "app/CanvasControl.h"
#include "app/Scenes.h"
#include "app/go_Start.h"
#include "common/panels/PanelLayouts.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/UiKit.h"

using ui::Style;
using ui::Theme;

void buildStartScene(Object& root) {
  Engine::current().renderer().scaler().match = 0;
  auto& screen = root.add<CanvasControl>();
  Object& back = ui::picture(root, "background", "ui/title_back", {0, 0}, {1440, 2560});
  back.get<Image>()->preserveAspect = false;
  screen.place(back, CanvasControl::Anchor::Stretch, {0, 0});
  ui::picture(root, "logo", "ui/logo", {0, 560}, {1200, 520});
  ui::label(root, "tagline", {0, 180}, {1200, 100}, "Design the tiara of your dreams", 64, {1, 0.95f, 0.98f, 1});

  auto& ctl = root.add<go_Start>();
  Handle<Component> c = ctl.handleAs<Component>();
  ui::button(root, "onStart", {0, -250}, {760, 200}, "Start", "ui/next", c, "onStart");

  ui::label(root, "moreApps", {0, -620}, {1200, 80}, "More apps", 50, {1, 0.92f, 0.97f, 1}, true);
  const char* apps[] = {"Pebblefern", "Mossquill", "Ironwisp"};
  const char* ops[] = {"onAppLing1", "onAppLing2", "onAppLing4"};
  // `apps` and `ops` pair up by index. The centres fall at -440, 0 and 440, so buttons 400 wide
  // leave gaps of 40.
  for (int i = 0; i < 3; ++i)
    ui::button(root, ops[i], {-440.0f + i * 440.0f, -780}, {400, kTouchSide}, apps[i], "", c, ops[i], Style::Secondary);

  Object& indicator = buildIndicator(root, "m_Indicator", "Connecting", false);
  indicator.position = {0, -1050, 0};
  indicator.scale = {0.6f, 0.6f, 1};
  ctl.m_Indicator = indicator.handle();
  ctl.m_obj_msgPanel = buildMsgPanel(root, "m_obj_msgPanel").handleAs<obj_msgPanel>();
}
