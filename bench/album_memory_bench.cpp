// Peak memory of showing an extreme album picture: the real app runs headless in a child
// process, opens the editor, picks the picture and draws frames with it; the child's peak
// resident size comes from wait4. Pictures are made here (one colour, a few MB at most).
//   album_memory_bench LUMITROVE_BINARY [LIMIT_MB [ROWS_FILE [REPEATS]]]
// exits 1 when a case passes the limit; with ROWS_FILE, appends one row a case for
// bench/rows.py (peak MB of each of REPEATS runs, default 5, goal LIMIT_MB).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/UniformPng.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LUMITROVE_BINARY [LIMIT_MB]\n", argv[0]);
    return 2;
  }
  const std::string app = argv[1];
  const long limitMb = argc > 2 ? std::atol(argv[2]) : 400;
  const std::string rowsFile = argc > 3 ? argv[3] : "";
  const int repeats = argc > 4 ? std::max(1, std::atoi(argv[4])) : (rowsFile.empty() ? 1 : 5);
  char tmpl[] = "/tmp/lumi-bench-album.XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const fs::path dir = tmpl;
  const uint8_t colour[4] = {90, 140, 220, 255};
  struct Case {
    const char* label;
    uint32_t w, h;
  };
  // (1x20000 is shrunk to 1x4096 and drawn in a frame 11250 times as tall as the screen;
  // 16384x16384 is the largest taken.)
  const Case cases[] = {{"1x20000", 1, 20000},
                        {"20000x20000, refused", 20000, 20000},
                        {"16384x16384, shrunk", 16384, 16384},
                        {"20000x1", 20000, 1},
                        {"1440x5000", 1440, 5000}};
  int worst = 0;
  std::printf("album picture, peak resident memory of the whole app (limit %ld MB)\n", limitMb);
  for (const auto& c : cases) {
    const fs::path png = dir / ("p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    lumitest::writeUniformPng(png.string(), c.w, c.h, colour);
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << "wait 0.2\ntap onStart\nwait 0.5\ncall go_Main.OnPressShowPicker\npick-image "
                          << png.string() << "\nwait 0.5\nprint scene\n";
    const fs::path data = dir / ("data" + std::to_string(c.w) + "x" + std::to_string(c.h));
    fs::create_directories(data);
    std::string samples;
    for (int rep = 0; rep < repeats; ++rep) {
      const auto t0 = std::chrono::steady_clock::now();
      std::fflush(stdout);
      const pid_t pid = fork();
      if (pid == 0) {
        if (!std::freopen((dir / "app.log").c_str(), "w", stdout) ||
            !std::freopen((dir / "app.log").c_str(), "a", stderr))
          _exit(126);
        execl(app.c_str(), app.c_str(), "--headless", "--data-dir", data.c_str(), "--script", script.c_str(),
              "--server", "http://127.0.0.1:9/tiara/", static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      rusage ru{};
      wait4(pid, &status, 0, &ru);
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const long mb = ru.ru_maxrss / 1024;
      const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      std::printf("  %-40s %6ld MB  %5.2f s  file %6.2f MB  %s\n", c.label, mb, secs,
                  double(fs::file_size(png)) / (1 << 20), ok ? "" : "(app failed)");
      if (!ok || mb > limitMb) worst = 1;
      samples += (samples.empty() ? "" : ", ") + std::to_string(mb);
    }
    if (!rowsFile.empty()) {
      std::ofstream rows(rowsFile, std::ios::app);
      rows << "{\"name\": \"album: peak memory, " << c.label
           << "\", \"unit\": \"MB\", \"better\": \"lower\", \"goal\": " << limitMb << ", \"ours\": [" << samples
           << "], \"baseline\": []}\n";
    }
    fs::remove(png);
  }
  fs::remove_all(dir);
  return worst;
}
