#pragma once
// The audio mixer: one master level in decibels ("MasterVolume": 0 dB is full, -80 dB is
// silent) over the app's sounds. Without an audio device (headless) it keeps the level and
// counts what it would have played.
#include <SDL2/SDL.h>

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

 private:
  SDL_AudioDeviceID device_ = 0;
  float masterDb_ = 0;
  int clicks_ = 0;
  std::vector<float> click_;
};
