#pragma once
// The other-apps panel: links to the store pages of the four sibling apps. It stays open
// after a link.
#include "platform/Component.h"

class obj_gamePanel : public Component {
 public:
  const char* typeName() const override { return "obj_gamePanel"; }
  void awake() override;
  void openPanel();
  void hidePanel();
  void onAppLing();   // Pebblefern
  void onAppLing2();  // Mossquill
  void onAppLing3();  // Glimmerock
  void onAppLing4();  // Sablemint
};
