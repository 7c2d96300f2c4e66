// Guards against: an installed or moved program that looks for its art and settings through a
// path of the machine it was built on instead of beside itself; an XDG folder or another
// installation taking precedence over the program's own files (a build run from its tree
// picking up an installed package's art, /usr/local/bin/lumitrove reading /usr/share's);
// LUMITROVE_DATA_DIR quietly giving way to another copy when it lacks a file; XDG lists with
// relative or empty entries, or unset variables, sending the search to the working folder; a
// failure that does not say where it looked; the build tree not laid out for its own programs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/core/ShippedFiles.h"
#include "tests/support/TempDir.h"

using lumitest::TempDir;

namespace {

// Keeps an empty path empty instead of turning it into the scratch folder, so a case can leave the
// override or the data home unset.
std::string under(const TempDir& t, const std::string& rel) { return rel.empty() ? "" : t.file(rel); }

TEST(ShippedFilesTest, FindsEachFileInTheFirstFolderThatHasIt) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // made under the scratch folder
    std::string overrideDir, programDir, dataHome;
    std::vector<std::string> dataDirs;
    std::string wanted;
    std::string found;  // under the scratch folder; empty: not found
  } cases[] = {
      {"installed beside the program",
       {"p/share/lumitrove/settings.json", "home/lumitrove/settings.json"},
       "",
       "p/bin",
       "home",
       {"sys"},
       "settings.json",
       "p/share/lumitrove/settings.json"},
      {"a moved prefix is the same layout",
       {"moved/share/lumitrove/assets/catalogue.json"},
       "",
       "moved/bin",
       "home",
       {},
       "assets/catalogue.json",
       "moved/share/lumitrove/assets/catalogue.json"},
      {"the XDG data home before the data dirs",
       {"home/lumitrove/assets", "sys1/lumitrove/assets"},
       "",
       "p/bin",
       "home",
       {"sys1"},
       "assets",
       "home/lumitrove/assets"},
      {"the data dirs in their order",
       {"sys2/lumitrove/assets", "sys3/lumitrove/assets"},
       "",
       "p/bin",
       "home",
       {"sys1", "sys2", "sys3"},
       "assets",
       "sys2/lumitrove/assets"},
      {"each file on its own: settings installed, art in the data home",
       {"p/share/lumitrove/settings.json", "home/lumitrove/assets"},
       "",
       "p/bin",
       "home",
       {},
       "assets",
       "home/lumitrove/assets"},
      {"the override is the only place",
       {"o/assets", "p/share/lumitrove/assets"},
       "o",
       "p/bin",
       "home",
       {},
       "assets",
       "o/assets"},
      {"an override without the file does not fall back",
       {"o/settings.json", "p/share/lumitrove/assets"},
       "o",
       "p/bin",
       "home",
       {},
       "assets",
       ""},
      {"a build tree: the nearest folder with CMakeCache.txt",
       {"b/CMakeCache.txt", "b/share/lumitrove/assets", "home/lumitrove/assets"},
       "",
       "b/tests/platform",
       "home",
       {},
       "assets",
       "b/share/lumitrove/assets"},
      {"a build tree's top program",
       {"b/CMakeCache.txt", "b/share/lumitrove/assets"},
       "",
       "b",
       "",
       {},
       "assets",
       "b/share/lumitrove/assets"},
      {"no CMakeCache.txt: share/ two levels up is another installation's",
       {"usr/share/lumitrove/assets"},
       "",
       "usr/local/bin",
       "",
       {},
       "assets",
       ""},
      {"the installed layout beats a build tree above it",
       {"b/CMakeCache.txt", "b/share/lumitrove/assets", "b/stage/share/lumitrove/assets"},
       "",
       "b/stage/bin",
       "",
       {},
       "assets",
       "b/stage/share/lumitrove/assets"},
      {"nowhere", {"p/share/lumitrove/settings.json"}, "", "p/bin", "home", {"sys"}, "assets", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    for (const auto& f : c.files) {
      // A dot anywhere in the path makes it a file, otherwise it becomes a folder. So
      // "home/lumitrove/assets" is a folder and "b/CMakeCache.txt" a file; a folder with a dot in
      // its name would not work in this table.
      if (f.find('.') != std::string::npos) t.write(f, "{}");
      else std::filesystem::create_directories(t.file(f));
    }
    // Made for every case, since many of them list no file in the program's own folder.
    std::filesystem::create_directories(t.file(c.programDir));
    // The program folder does not go through under(), because every case gives one.
    ShippedFiles::Places places{under(t, c.overrideDir), t.file(c.programDir), under(t, c.dataHome), {}};
    // These folders are not created here, so a case can name one that does not exist: in "the data
    // dirs in their order" sys1 is missing and the search has to go on to sys2.
    for (const auto& d : c.dataDirs) places.dataDirs.push_back(t.file(d));
    // For a program in b/tests/platform the installed layout would be b/tests/share/lumitrove,
    // which is not there. The nearest CMakeCache.txt above is in b, so b/share/lumitrove/assets is
    // found ahead of the copy in the data home.
    auto r = ShippedFiles::find(c.wanted, places);
    if (c.found.empty()) {
      // The message is built only when the expectation fails, which is when there is a value to
      // show.
      EXPECT_FALSE(r) << r.value();
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    // Normalised because the result may be spelled with ".." steps from the program folder. This
    // compares the text of the paths and does not follow links.
    EXPECT_EQ(std::filesystem::path(r.value()).lexically_normal(), std::filesystem::path(t.file(c.found)));
  }
}

TEST(ShippedFilesTest, NotFoundNamesEveryFolderItLookedIn) {
  TempDir t;
  std::filesystem::create_directories(t.file("b/bin"));
  t.write("b/CMakeCache.txt", "");
  // An empty override leaves the whole search open. The data dirs mix two absolute folders,
  // neither of them created, with a relative and an empty entry that must be skipped.
  ShippedFiles::Places places{
      "", t.file("b/bin"), t.file("home"), {t.file("sys1"), "relative/dir", "", t.file("sys2")}};
  auto r = ShippedFiles::find("settings.json", places);
  ASSERT_FALSE(r);
  for (const char* dir : {"b/share/lumitrove", "home/lumitrove", "sys1/lumitrove", "sys2/lumitrove"})
    EXPECT_NE(r.error().find(t.file(dir)), std::string::npos) << dir << " in: " << r.error();
  EXPECT_NE(r.error().find("settings.json"), std::string::npos) << r.error();
  EXPECT_NE(r.error().find("LUMITROVE_DATA_DIR"), std::string::npos) << "the way out: " << r.error();
  // Looks for the bare word, so the scratch folder's own path must not contain it.
  EXPECT_EQ(r.error().find("relative"), std::string::npos) << "relative XDG entries are ignored: " << r.error();
  // b/share/lumitrove is both the installed and the build-tree place: named once.
  const std::string once = t.file("b/share/lumitrove");
  // The first and the last match being at the same position means there is just one; the loop
  // above has already shown that there is at least one.
  EXPECT_EQ(r.error().find(once), r.error().rfind(once)) << r.error();

  // With an override set the message has to name the variable together with its folder, so that a
  // wrong setting can be recognised.
  places.overrideDir = t.file("chosen");
  r = ShippedFiles::find("settings.json", places);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("LUMITROVE_DATA_DIR=" + t.file("chosen")), std::string::npos) << r.error();
}

// Sets or unsets environment variables for a scope and puts the old values back.
class EnvScope {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // Copied into a string at once, since the pointer from getenv may not outlive the setenv
    // below. nullopt marks a variable that was unset, which is not the same as one set to empty
    // text.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvScope() {
    // Goes backwards so that a name set twice ends at its first value: going from A to B to C
    // saves A, then B, and undoing B before A leaves A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ShippedFilesTest, ReadsItsPlacesFromTheEnvironmentWithTheXdgDefaults) {
  struct Case {
    // nullptr leaves the variable unset and "" sets it to empty text; for the XDG variables both
    // have to give the defaults. In the last row ":/a::" splits into one folder and three empty
    // entries, so only /a remains, and without HOME there is no data home at all.
    const char *override, *dataHome, *home, *dataDirs;
    std::string wantHome;
    std::vector<std::string> wantDirs;
  } cases[] = {
      {nullptr, nullptr, "/h", nullptr, "/h/.local/share", {"/usr/local/share", "/usr/share"}},
      {"/o", "/x", "/h", "/a:/b", "/x", {"/a", "/b"}},
      {nullptr, "", "/h", "", "/h/.local/share", {"/usr/local/share", "/usr/share"}},
      {nullptr, nullptr, nullptr, ":/a::", "", {"/a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("XDG_DATA_DIRS=") + (c.dataDirs ? c.dataDirs : "(unset)"));
    // One scope per row, so each row's variables are put back before the next row starts.
    EnvScope env;
    // All four variables are set or unset in every row, so nothing from the environment the tests
    // run in reaches the result.
    env.set("LUMITROVE_DATA_DIR", c.override);
    env.set("XDG_DATA_HOME", c.dataHome);
    env.set("HOME", c.home);
    env.set("XDG_DATA_DIRS", c.dataDirs);
    const auto p = ShippedFiles::fromProcess();
    EXPECT_EQ(p.overrideDir, c.override ? c.override : "");
    EXPECT_EQ(p.dataHome, c.wantHome);
    EXPECT_EQ(p.dataDirs, c.wantDirs);
    // glibc keeps the running program's name without its folder here, so finding that name in
    // programDir shows that it is the right folder.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(p.programDir) / program_invocation_short_name))
        << "the folder of this test program: " << p.programDir;
  }
}

TEST(ShippedFilesTest, ThisBuildTreeServesItsOwnProgramsTheSourcesFiles) {
  EnvScope env;
  // An override in the caller's environment would be the only place searched and would hide the
  // build tree.
  env.set("LUMITROVE_DATA_DIR", nullptr);
  for (const char* rel : {"assets", "assets/catalogue.json", "settings.json"}) {
    SCOPED_TRACE(rel);
    auto r = ShippedFiles::find(rel);
    ASSERT_TRUE(r) << r.error();
    // The sources keep settings.json under config/, while the assets have the same relative path
    // in both trees.
    const auto source = std::filesystem::path(LUMITROVE_SOURCE_DIR) /
                        (std::string(rel) == "settings.json" ? "config/settings.json" : rel);
    // equivalent() follows links and compares the files themselves, so a link to the source passes
    // and a separate copy fails.
    EXPECT_TRUE(std::filesystem::equivalent(r.value(), source)) << r.value();
  }
}

}  // namespace
