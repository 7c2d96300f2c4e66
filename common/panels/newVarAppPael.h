#pragma once
// The new-version notice, shown in place of the gallery or the upload when the data server
// speaks another version. Both links close the notice first.
#include "platform/Component.h"

class newVarAppPael : public Component {
 public:
  const char* typeName() const override { return "newVarAppPael"; }
  void awake() override;
  void openPanl();
  void hidePanl();
  void goShop();
  void goNews();
};
