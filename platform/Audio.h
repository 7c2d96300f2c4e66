#pragma once
// The audio mixer: one master level in decibels ("MasterVolume": 0 dB is full, -80 dB is
// silent) over the app's sounds. Without an audio device (headless) it keeps the level and
// counts what it would have played. When a device was asked for but none opens (no sound
// card, no sound server), one line on stderr says that sound is off and why.
#include <SDL2/SDL.h>

#include <string>
#include <vector>

class Audio {
 public:
  explicit Audio(bool openDevice);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  void setFloat(const char* parameter, float value);  // "MasterVolume" only
  float masterDb() const { return masterDb_; }
  float gain() const;
  void playClick();
  int clicksPlayed() const { return clicks_; }
  // Why a device that was asked for is not open; empty when it is, or when none was asked for.
  const std::string& offReason() const { return offReason_; }

 private:
  SDL_AudioDeviceID device_ = 0;
  float masterDb_ = 0;
  int clicks_ = 0;
  std::string offReason_;
  std::vector<float> click_;
};
