#pragma once
// Asks the user to rate the app and leads to its store review page.
#include "platform/Component.h"

class obj_reviewPanel : public Component {
 public:
  const char* typeName() const override { return "obj_reviewPanel"; }
  void awake() override;
  void showKetteiPanel();
  void onCancel();
  // Closes the panel first, so it is closed when the user comes back from the store.
  void onOK();
};
