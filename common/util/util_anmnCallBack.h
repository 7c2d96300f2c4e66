#pragma once
// Relays an animation's events to callbacks. Starting switches the object on (which starts
// the animation on it); neither starting nor the events clear the callbacks.
#include <functional>

#include "platform/Component.h"

class util_anmnCallBack : public Component {
 public:
  const char* typeName() const override { return "util_anmnCallBack"; }
  void startAnmn(std::function<void()> in_Action);
  void startAnmn2(std::function<void()> in_Action, std::function<void()> in_Action2);
  void anmnEvent();
  void anmnEvent2();

 private:
  std::function<void()> m_Action;
  std::function<void()> m_Action2;
};
