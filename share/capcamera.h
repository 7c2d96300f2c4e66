#pragma once
// The capture component: on request it draws the frame itself, reads the rendered pixels
// back and writes them as PNG to "image.png" in the data directory, replacing the old file.
// The frame is drawn onto a transparent ground, so whatever is hidden leaves clear pixels.
//
// A request is carried out in the next update (after the input of the frame in which it was
// made); a second request before then only replaces the stored action.
#include <SDL2/SDL.h>

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Object.h"

class capcamera : public Component {
 public:
  static constexpr const char* kFileName = "image.png";

  const char* typeName() const override { return "capcamera"; }
  void update(float dt) override;
  bool animating() const override { return capture; }
  void onDestroy() override { releaseTexture(); }

  // Requests one capture. `callback` runs once after the picture file has been written;
  // `failed` (when given) runs instead when it could not be taken or written.
  void setCapture(std::function<void()> callback, std::function<void()> failed = {});
  // Releases the pixel buffer and removes the capture component (its camera object).
  void Destroy();

  SDL_Surface* texture = nullptr;
  bool capture = false;
  std::function<void()> m_callback;
  std::function<void()> m_failed;
  // Overlays that tell the user to wait (the activity indicator): kept out of the picture.
  std::vector<Handle<Object>> m_notInPicture;

 private:
  bool takePicture();
  void releaseTexture();
};
