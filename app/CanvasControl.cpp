#include "app/CanvasControl.h"

#include <string>

#include "platform/Engine.h"

void CanvasControl::apply() {
  Renderer& r = engine().renderer();
  r.updateOutputSize();
  const int w = r.outputWidth(), h = r.outputHeight();
  const float ratio = float(w) / float(h);
  if (m_testText) m_testText->setText(std::to_string(w) + " : " + std::to_string(h));
  if (ratio > 9.0f / 16.0f) {
    r.scaler().match = 1;
    if (m_testText) m_testText->setText(std::to_string(w) + " : " + std::to_string(h) + " ipad");
  }
  r.updateOutputSize();
}
