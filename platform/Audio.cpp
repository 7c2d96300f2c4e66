/*
 * Builds one click sound in memory and queues a scaled copy of it for each audible click. The
 * constructor makes the samples first, so they exist without a device too, then tries to open one
 * if asked. playClick reads the level set through setFloat at that moment, so a change affects
 * later clicks, not queued ones.
 */
#include "platform/Audio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kRate = 44100;
}

Audio::Audio(bool openDevice) {
  // A short, soft two-tone chime: the button sound.
  const int n = kRate * 60 / 1000;
  // 60 ms at 44100 Hz is 2646 samples.
  click_.resize(n);
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / kRate;
    // The level rises over the first 40 samples, just under 1 ms, to avoid a hard edge, and has
    // decayed to about 1.5% at the end.
    const float env = std::exp(-t * 70.0f) * std::min(1.0f, i / 40.0f);
    click_[i] = 0.25f * env * (std::sin(2 * float(M_PI) * 1320 * t) + 0.5f * std::sin(2 * float(M_PI) * 1980 * t));
  }
  if (!openDevice) return;
  // Without a sound card the sound libraries print a screen of errors on stderr while SDL
  // probes them; they are silenced for the probe, and one line below says what SDL found.
  std::fflush(stderr);
  const int savedErr = ::dup(STDERR_FILENO);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool quiet = savedErr >= 0 && devNull >= 0 && ::dup2(devNull, STDERR_FILENO) >= 0;
  std::string reason;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
  } else {
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    // Allowing no changes makes SDL convert to the hardware's format, so mono float samples can be
    // queued as they are.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) reason = SDL_GetError();
  }
  std::fflush(stderr);
  // Restored before the message below, which would otherwise vanish into /dev/null.
  if (quiet) ::dup2(savedErr, STDERR_FILENO);
  if (savedErr >= 0) ::close(savedErr);
  if (devNull >= 0) ::close(devNull);
  if (device_) {
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device_, 0);
    return;
  }
  offReason_ = reason.empty() ? "no audio device" : reason;
  std::fprintf(stderr, "lumitrove: sound is off: %s\n", offReason_.c_str());
}

Audio::~Audio() {
  if (device_) SDL_CloseAudioDevice(device_);
}

void Audio::setFloat(const char* parameter, float value) {
  assert(std::strcmp(parameter, "MasterVolume") == 0 && "the mixer exposes only \"MasterVolume\"");
  masterDb_ = value;
}

// For example, -20 dB gives 0.1 and 0 dB gives 1.
float Audio::gain() const { return masterDb_ <= -80.0f ? 0.0f : std::pow(10.0f, masterDb_ / 20.0f); }

void Audio::playClick() {
  ++clicks_;
  const float g = gain();
  if (!device_ || g <= 0) return;
  std::vector<float> buf(click_);
  for (float& s : buf) s *= g;
  // SDL copies the queued bytes, so the local buffer may go.
  SDL_QueueAudio(device_, buf.data(), Uint32(buf.size() * sizeof(float)));
}
