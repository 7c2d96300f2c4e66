/*
 * Adds degreesPerSecond times dt to the object's z angle on each update; at -240 a turn takes 1.5
 * seconds.
 */
#pragma once
// Turns its object steadily: the activity indicator.
#include "platform/Component.h"
#include "platform/Object.h"

class Spinner : public Component {
 public:
  const char* typeName() const override { return "Spinner"; }
  float degreesPerSecond = -240;
  void update(float dt) override { object().euler.z += degreesPerSecond * dt; }
  bool animating() const override { return true; }
};
