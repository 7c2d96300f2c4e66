/*
 * Stores up to two callbacks and runs them when the animation's events arrive; an event whose
 * callback is empty does nothing.
 */
#include "common/util/util_anmnCallBack.h"

#include "platform/Object.h"

void util_anmnCallBack::startAnmn(std::function<void()> in_Action) {
  m_Action = std::move(in_Action);
  // Comes last, so the callback is in place before the animation can fire its event.
  object().setActive(true);
}

void util_anmnCallBack::startAnmn2(std::function<void()> in_Action, std::function<void()> in_Action2) {
  m_Action = std::move(in_Action);
  m_Action2 = std::move(in_Action2);
  object().setActive(true);
}

void util_anmnCallBack::anmnEvent() {
  if (m_Action) m_Action();
}

void util_anmnCallBack::anmnEvent2() {
  if (m_Action2) m_Action2();
}
