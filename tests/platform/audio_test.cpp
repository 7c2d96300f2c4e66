// Guards against: a machine without sound filling stderr with the sound libraries' errors, or
// saying nothing at all, instead of one line that says sound is off and why; the mixer failing
// to play (count) clicks when no device is open.
#include "platform/Audio.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// What `fn` writes to stderr (fd 2).
template <class Fn>
std::string stderrOf(const std::string& file, Fn fn) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, STDERR_FILENO);
  fn();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(fd);
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Audio, NoDeviceSaysSoundIsOffInOneLineAndStillCountsClicks) {
  lumitest::TempDir tmp;
  setenv("SDL_AUDIODRIVER", "no-such-sound-driver", 1);
  std::string said = stderrOf(tmp.file("err.txt"), [] {
    Audio audio(true);
    EXPECT_FALSE(audio.offReason().empty());
    audio.playClick();
    EXPECT_EQ(audio.clicksPlayed(), 1);
  });
  unsetenv("SDL_AUDIODRIVER");
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("lumitrove: sound is off: ", 0), 0u) << said;
  EXPECT_NE(said.find("no-such-sound-driver"), std::string::npos) << "SDL's reason: " << said;
}

TEST(Audio, HeadlessAsksForNoDeviceAndSaysNothing) {
  lumitest::TempDir tmp;
  std::string said = stderrOf(tmp.file("err.txt"), [] {
    Audio audio(false);
    EXPECT_TRUE(audio.offReason().empty());
  });
  EXPECT_EQ(said, "");
}

}  // namespace
