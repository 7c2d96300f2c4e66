#include "share/capcamera.h"

#include <SDL2/SDL_image.h>

#include <string>

#include "platform/Engine.h"
#include "platform/Renderer.h"

void capcamera::setCapture(std::function<void()> callback, std::function<void()> failed) {
  releaseTexture();
  capture = true;
  m_callback = std::move(callback);
  m_failed = std::move(failed);
}

void capcamera::Destroy() {
  releaseTexture();
  capture = false;
  m_callback = nullptr;
  m_failed = nullptr;
  object().destroy();
}

void capcamera::releaseTexture() {
  if (texture) SDL_FreeSurface(texture);
  texture = nullptr;
}

void capcamera::update(float) {
  if (!capture) return;
  const bool ok = takePicture();
  capture = false;
  auto done = ok ? std::move(m_callback) : std::move(m_failed);
  m_callback = nullptr;
  m_failed = nullptr;
  if (done) done();
}

bool capcamera::takePicture() {
  Engine& e = engine();
  const DataDir& data = e.dataDir();
  if (!data.remove(kFileName)) return false;  // an old picture must never be taken for the new one

  // Draw into an offscreen target so the ground stays transparent even where the window's
  // own surface has no alpha channel.
  Renderer& r = e.renderer();
  SDL_Renderer* sdl = r.sdl();
  const int w = r.outputWidth(), h = r.outputHeight();
  SDL_Texture* target = nullptr;
  if (SDL_RenderTargetSupported(sdl))
    target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
  SDL_Texture* previous = SDL_GetRenderTarget(sdl);
  if (target) SDL_SetRenderTarget(sdl, target);

  std::vector<Object*> hidden;
  for (auto& o : m_notInPicture)
    if (o && o->activeSelf()) {
      o->setActive(false);
      hidden.push_back(o.get());
    }
  const Color ground = e.clearColor;
  e.clearColor = {0, 0, 0, 0};
  e.render();
  e.clearColor = ground;
  texture = r.readPixels();
  for (Object* o : hidden) o->setActive(true);
  if (target) {
    SDL_SetRenderTarget(sdl, previous);
    SDL_DestroyTexture(target);
  }
  if (!texture) return false;

  // A PNG of w x h RGBA pixels is at most slightly larger than the raw pixels.
  std::string png(size_t(w) * size_t(h) * 4 + size_t(h) * 8 + (size_t(w) * size_t(h) * 4) / 1000 + 65536, '\0');
  SDL_RWops* out = SDL_RWFromMem(png.data(), int(png.size()));
  const int rc = out ? IMG_SavePNG_RW(texture, out, 0) : -1;
  const Sint64 length = out ? SDL_RWtell(out) : -1;
  if (out) SDL_RWclose(out);
  releaseTexture();
  if (rc != 0 || length <= 0) return false;
  png.resize(size_t(length));
  return bool(data.writeBytes(kFileName, png));
}
