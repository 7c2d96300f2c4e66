#pragma once
// Runs the real lumitrove binary headless with a script and collects what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Json.h"

struct AppRun {
  int exitCode = -1;
  std::vector<Json> lines;  // every stdout line that parsed as JSON
  std::string out, err;
};

class AppRunner {
 public:
  // A fresh data directory under the build tree for each runner. Unless the test is about the
  // first use, the tutorial is recorded as done, because it covers the editor while it runs.
  enum class Install { TutorialDone, FirstUse };
  explicit AppRunner(const std::string& testName, Install install = Install::TutorialDone) {
    dir_ = std::filesystem::path(LUMI_BINARY_DIR) / "e2e-work" / testName;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    if (install == Install::TutorialDone)
      std::ofstream(dir_ / "data" / "prefs.json") << "\xEF\xBB\xBF{\"strKeyTtrEnd\":2}";
  }
  std::filesystem::path dataDir() const { return dir_ / "data"; }
  std::filesystem::path workDir() const { return dir_; }

  // `extraArgs` go on the command line after the standard ones (e.g. "--server URL").
  AppRun run(const std::string& script, const std::string& extraArgs = "") {
    const auto scriptPath = dir_ / ("script" + std::to_string(runs_++) + ".txt");
    std::ofstream(scriptPath) << script;
    const auto outPath = dir_ / "stdout.txt", errPath = dir_ / "stderr.txt";
    const std::string cmd = std::string(LUMITROVE_BIN) + " --headless --data-dir '" + dataDir().string() +
                            "' --script '" + scriptPath.string() + "' " + extraArgs + " >'" + outPath.string() +
                            "' 2>'" + errPath.string() + "'";
    AppRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      Json j = Json::parse(line, nullptr, false);
      if (!j.is_discarded()) r.lines.push_back(j);
    }
    return r;
  }

 private:
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir_;
  int runs_ = 0;
};
