#pragma once
// The title screen's controller. Each entry of the scene sets up the process-wide state the
// editor relies on (save data, device registration, gallery counter, tutorial state), then
// waits for the start control.
#include <cstdint>

#include "common/panels/obj_msgPanel.h"
#include "platform/Component.h"
#include "platform/Object.h"

class go_Start : public Component {
 public:
  const char* typeName() const override { return "go_Start"; }
  void awake() override;
  void start() override;

  void endPostUUData(int64_t retStatus, int32_t retCode);
  void onStart();
  void onAppLing1();
  void onAppLing2();
  void onAppLing4();

  Handle<Object> m_Indicator;
  Handle<obj_msgPanel> m_obj_msgPanel;
};
