#pragma once
// The background behind the tiara: a plain colour layer and a pattern layer above it, each
// tinted by its own picker. Pattern 110001 means no background (both layers hidden).
#include "platform/Component.h"

class obj_backColorPanel : public Component {
 public:
  const char* typeName() const override { return "obj_backColorPanel"; }
  void awake() override;
  void openPanel();
  void hidePanel();

  bool m_istoumei = false;
};
