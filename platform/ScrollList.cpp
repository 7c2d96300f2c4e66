/*
 * Keeps one scroll offset that drags, the wheel and an after-glide all change through setOffset,
 * which clamps it and moves the content child. awake must run first, since it creates that child.
 * A drag also records a speed, which update spends once the drag ends.
 */
#include "platform/ScrollList.h"

#include <algorithm>
#include <cmath>

#include "platform/Object.h"

void ScrollList::awake() { content_ = &object().addChild("content"); }

bool ScrollList::hitTest(float x, float y) const { return object().containsLocal({x, y}); }

// Never negative, so the clamp in setOffset has valid bounds: content of 1500 in a view of 1000
// gives 500, shorter content gives 0.
float ScrollList::maxOffset() const {
  const float view = vertical ? object().size.y : object().size.x;
  return std::max(0.0f, contentLength - view);
}

void ScrollList::setOffset(float offset) {
  offset_ = std::clamp(offset, 0.0f, maxOffset());
  // Vertical lists start at the top and scroll content upwards; horizontal ones scroll left.
  if (vertical) content_->position.y = offset_;
  else content_->position.x = -offset_;
}

void ScrollList::pointerDown(const PointerEvent&) { velocity_ = 0; }

void ScrollList::beginDrag(const PointerEvent& e) {
  dragging_ = true;
  dragStartOffset_ = offset_;
  Vec2 local;
  object().worldToLocal(e.world, local);
  lastAxis_ = vertical ? local.y : -local.x;
}

void ScrollList::drag(const PointerEvent& e) {
  Vec2 local, start;
  object().worldToLocal(e.world, local);
  object().worldToLocal(e.pressWorld, start);
  const float axis = vertical ? local.y - start.y : -(local.x - start.x);
  const float now = vertical ? local.y : -local.x;
  velocity_ = (now - lastAxis_) * 60.0f;
  lastAxis_ = now;
  setOffset(dragStartOffset_ + axis);
}

bool ScrollList::scroll(float dy) {
  setOffset(offset_ - dy * 120.0f);
  return true;
}

void ScrollList::endDrag(const PointerEvent&) { dragging_ = false; }

bool ScrollList::animating() const { return !dragging_ && std::fabs(velocity_) >= 5; }

void ScrollList::update(float dt) {
  if (dragging_) return;
  if (std::fabs(velocity_) < 5) return;
  setOffset(offset_ + velocity_ * dt);
  // Leaves 5% of the speed after one second however the frames divide it: 1000 becomes 50.
  velocity_ *= std::pow(0.05f, dt);
}
