#pragma once
// A directory of its own under the system's temporary folder, removed with everything in it
// when the object goes, with short ways to write, read and look for files inside it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace lumitest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-test-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }
  // Replaces the file's bytes, making the folders on its way as needed.
  void write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(file(rel)).parent_path());
    std::ofstream(file(rel), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The file's bytes; empty when there is no such file.
  std::string read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(file(rel)); }
  // The files directly inside, by name, with their bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      if (entry.is_regular_file()) out[entry.path().filename().string()] = read(entry.path().filename().string());
    return out;
  }
  // Removes everything inside, leaving the directory itself empty.
  void clear() const {
    std::error_code ec;
    std::vector<std::filesystem::path> inside;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) inside.push_back(entry.path());
    for (const auto& p : inside) std::filesystem::remove_all(p, ec);
  }

 private:
  std::string path_;
};

}  // namespace lumitest
