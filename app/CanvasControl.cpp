/*
 * Compares the output size with the last applied one every frame and sets the canvas scale again
 * when they differ.
 */
#include "app/CanvasControl.h"

#include <string>

#include "platform/Engine.h"

void CanvasControl::awake() {
  // Read before the first apply(), which may overwrite the scaler's match with 1.
  sceneMatch_ = engine().renderer().scaler().match;
  apply();
}

void CanvasControl::update(float) {
  Renderer& r = engine().renderer();
  r.updateOutputSize();
  if (r.outputWidth() != appliedW_ || r.outputHeight() != appliedH_) apply();
}

void CanvasControl::apply() {
  Renderer& r = engine().renderer();
  r.updateOutputSize();
  const int w = r.outputWidth(), h = r.outputHeight();
  // The test is strict: 1080x1920 gives exactly 0.5625 and keeps the scene's match, 1200x1920
  // gives 0.625 and counts as wide.
  const bool wide = float(w) / float(h) > 9.0f / 16.0f;
  r.scaler().match = wide ? 1 : sceneMatch_;
  if (m_testText) m_testText->setText(std::to_string(w) + " : " + std::to_string(h) + (wide ? " ipad" : ""));
  r.updateOutputSize();
  appliedW_ = w;
  appliedH_ = h;
}
