#pragma once
// A clipped scroll list: the object's rectangle is the viewport and its child `content()`
// moves along one axis under a drag or the mouse wheel, held within its extent.
#include "platform/Component.h"
#include "platform/Pointer.h"

class Object;

class ScrollList : public Component, public PointerTarget {
 public:
  const char* typeName() const override { return "ScrollList"; }
  bool vertical = true;
  // Length of the content along the scroll axis, in the content's units (set by the layout).
  float contentLength = 0;

  void awake() override;
  Object& content() const { return *content_; }
  bool clipsChildren() const override { return true; }
  bool isRaycastTarget() const override { return true; }
  bool hitTest(float x, float y) const override;

  void pointerDown(const PointerEvent& e) override;
  void beginDrag(const PointerEvent& e) override;
  void drag(const PointerEvent& e) override;
  void endDrag(const PointerEvent& e) override;
  bool scroll(float dy) override;
  // Scroll offset: 0 shows the start (top or left) of the content.
  float offset() const { return offset_; }
  void setOffset(float offset);
  void update(float dt) override;
  bool animating() const override;

 private:
  float maxOffset() const;
  Object* content_ = nullptr;
  float offset_ = 0, dragStartOffset_ = 0, velocity_ = 0, lastAxis_ = 0;
  bool dragging_ = false;
};
