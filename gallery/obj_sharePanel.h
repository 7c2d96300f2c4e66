#pragma once
// The upload: asks for confirmation, then posts the design on the editor's main canvas to the
// gallery and reports the outcome in the message panel. Every completed attempt, accepted or
// not, starts the wait before the next one ("var_01_UploadTime").
#include <cstdint>

#include "common/panels/obj_msgPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/HttpClient.h"
#include "platform/Object.h"
#include "platform/Task.h"

class obj_sharePanel : public Component {
 public:
  static constexpr const char* SCRIPT = "app_updataTiaraData.php";

  const char* typeName() const override { return "obj_sharePanel"; }
  void awake() override;

  void openPanl();
  void hidePanl();
  void onShare();
  void shareSub();
  void endUpdateData(int64_t retStatus, int32_t retCode);

  // The upload form (after the signed envelope) of the model's base and the canvas's jewels.
  static FormFields designForm(const obj_tiaraPanel& canvas);

  Handle<Object> m_Indicator;
  Handle<obj_msgPanel> m_obj_msgPanel;
  Handle<obj_tiaraPanel> m_obj_tiaraPanel;

 private:
  Task startUpdateData();
};
