// Guards against: preferences that ignore their defaults or mix up integers and texts; a flush
// that is not read back by a new store, leaves its temporary file, or damages the old file when
// it fails; a corrupt preferences file that is not reported or leaves half-read values; a text
// read that keeps the byte-order mark or a text write without one; a failed write, flush or
// rename (inside a write or through DataDir::rename) that replaces or removes the old file;
// a write reported done that a power cut undoes, or one that a failed or cut step at any point
// leaves half-written;
// a whole-file read that loses bytes (after a NUL, past a buffer's size) or cannot read what has
// no size (a pipe);
// MD5 of empty or non-ASCII UTF-8 text gone wrong, or of texts whose padding reaches a block
// boundary; a digest of pieces that differs from the digest of their concatenation where a
// cut falls inside a block, on a block boundary, or leaves an empty piece.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "platform/core/DataDir.h"
#include "platform/core/Md5.h"
#include "platform/core/Preferences.h"
#include "platform/core/ReadFile.h"
#include "tests/platform/engine_test_support.h"
#include "tests/support/CrashFileOps.h"

using lumitest::TempDir;

namespace {

// Installs a fault hook for the length of a scope, so a failing test cannot leak it.
class FaultScope {
 public:
  explicit FaultScope(DataDir::FaultHook hook) { DataDir::setFaultHook(std::move(hook)); }
  ~FaultScope() { DataDir::setFaultHook(nullptr); }
};

TEST(PreferencesTest, ReadsDefaultsForMissingOrOtherTypedKeys) {
  TempDir dir;
  Preferences p;
  ASSERT_TRUE(p.open(DataDir(dir.path())));
  p.setInt("count", 7);
  p.setString("name", "Tiara");
  EXPECT_EQ(p.getInt("missing"), 0);
  EXPECT_EQ(p.getInt("missing", -3), -3);
  EXPECT_EQ(p.getString("missing"), "");
  EXPECT_EQ(p.getString("missing", "fallback"), "fallback");
  EXPECT_EQ(p.getInt("name", 5), 5) << "a text is not an integer";
  EXPECT_EQ(p.getString("count", "x"), "x") << "an integer is not a text";
  EXPECT_EQ(p.getInt("count", 5), 7);
  EXPECT_EQ(p.getString("name"), "Tiara");
  p.deleteKey("count");
  EXPECT_FALSE(p.hasKey("count"));
  EXPECT_EQ(p.getInt("count", 9), 9);
}

TEST(PreferencesTest, FlushIsReadBackByANewStore) {
  TempDir dir;
  const DataDir data(dir.path());
  {
    Preferences p;
    ASSERT_TRUE(p.open(data));
    p.setInt("big", int64_t(1) << 40);
    p.setInt("negative", -12);
    p.setString("title", "ティアラ \"quoted\"\n");
    ASSERT_TRUE(p.flush());
  }
  EXPECT_FALSE(data.exists(std::string(Preferences::kFileName) + ".tmp"));
  Preferences again;
  ASSERT_TRUE(again.open(data));
  EXPECT_EQ(again.getInt("big"), int64_t(1) << 40);
  EXPECT_EQ(again.getInt("negative"), -12);
  EXPECT_EQ(again.getString("title"), "ティアラ \"quoted\"\n");
}

TEST(PreferencesTest, FailedFlushKeepsTheOldFile) {
  TempDir dir;
  const DataDir data(dir.path());
  Preferences p;
  ASSERT_TRUE(p.open(data));
  p.setInt("level", 1);
  ASSERT_TRUE(p.flush());
  p.setInt("level", 2);
  {
    FaultScope fault([](std::string_view step, std::string_view) { return step != "rename"; });
    EXPECT_FALSE(p.flush());
  }
  Preferences reread;
  ASSERT_TRUE(reread.open(data));
  EXPECT_EQ(reread.getInt("level"), 1);
}

TEST(PreferencesTest, CorruptFileGivesAnErrorAndDefaults) {
  for (const char* corrupt : {"{\"level\": 3,", "not json", "[1, 2, 3]", "\"text\""}) {
    SCOPED_TRACE(corrupt);
    TempDir dir;
    dir.write(Preferences::kFileName, corrupt);
    Preferences p;
    const Status st = p.open(DataDir(dir.path()));
    EXPECT_FALSE(st);
    EXPECT_FALSE(st.error().empty());
    EXPECT_EQ(p.getInt("level", 11), 11);
    EXPECT_TRUE(p.toJson().empty());
  }
}

TEST(PreferencesTest, FlushWithoutADirectoryFails) {
  Preferences p;
  p.setInt("x", 1);
  EXPECT_FALSE(p.flush());
}

TEST(DataDirTest, TextReadSkipsALeadingBomAndTextWriteWritesOne) {
  TempDir dir;
  const DataDir data(dir.path());
  struct Case {
    const char* name;
    std::string onDisk, text;
  };
  for (const Case& c :
       {Case{"with-bom.txt", "\xEF\xBB\xBFhello 世界", "hello 世界"},
        Case{"without-bom.txt", "hello 世界", "hello 世界"},
        Case{"bom-only-once.txt", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"}, Case{"empty.txt", "", ""}}) {
    SCOPED_TRACE(c.name);
    dir.write(c.name, c.onDisk);
    auto text = data.readText(c.name);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text.value(), c.text);
  }

  ASSERT_TRUE(data.writeText("out.txt", "ティアラ"));
  EXPECT_EQ(dir.read("out.txt"), std::string(DataDir::kBom) + "ティアラ");
  EXPECT_EQ(data.readText("out.txt").value(), "ティアラ");
  EXPECT_FALSE(data.readText("absent.txt"));
}

TEST(ReadFileTest, ReadsEveryByteOfAFileOrAPipe) {
  TempDir dir;
  std::string big(300000, 'x');
  for (size_t i = 0; i < big.size(); i += 977) big[i] = char(i % 256);
  for (const std::string& bytes : {std::string(), std::string("a\0b\0", 4), big}) {
    dir.write("f.bin", bytes);
    auto read = readWholeFile(dir.path() + "/f.bin");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value(), bytes) << bytes.size() << " bytes";
  }
  const std::string fifo = dir.path() + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << big; });
  auto piped = readWholeFile(fifo);
  writer.join();
  ASSERT_TRUE(piped) << piped.error();
  EXPECT_EQ(piped.value(), big);
  EXPECT_FALSE(readWholeFile(dir.path() + "/absent"));
}

TEST(DataDirTest, InjectedFaultsFailTheWriteAndKeepTheOldFile) {
  for (const char* failing : {"write", "flush", "rename"}) {
    SCOPED_TRACE(failing);
    TempDir dir;
    const DataDir data(dir.path());
    ASSERT_TRUE(data.writeText("slot.txt", "old"));
    ASSERT_TRUE(data.writeBytes("other.bin", "old"));
    Status text, bytes, unrelated;
    {
      FaultScope fault(
          [&](std::string_view step, std::string_view name) { return !(step == failing && name != "unrelated.txt"); });
      text = data.writeText("slot.txt", "new");
      bytes = data.writeBytes("other.bin", "new");
      unrelated = data.writeText("unrelated.txt", "fine");
    }
    EXPECT_FALSE(text);
    EXPECT_NE(text.error().find(failing), std::string::npos) << text.error();
    EXPECT_FALSE(bytes);
    EXPECT_TRUE(unrelated) << "the hook decides per file";
    EXPECT_EQ(data.readText("slot.txt").value(), "old");
    EXPECT_EQ(data.readBytes("other.bin").value(), "old");
    EXPECT_FALSE(data.exists("slot.txt.tmp"));
    EXPECT_FALSE(data.exists("other.bin.tmp"));
    EXPECT_EQ(data.readText("unrelated.txt").value(), "fine");
  }
}

// Each I/O step of a write fails in turn, then the power goes before each step in turn: a
// step that fails before the rename keeps the old file, a write that reports success has the
// new file, neither leaves a temporary file, and after a power cut the file is the old one or the new
// one whole (with no fsync of the file or of the directory, a cut right after the write would
// bring back the old file or an empty one).
TEST(DataDirTest, EveryFailedOrCutStepLeavesTheOldOrTheNewFile) {
  using lumitest::CrashFileOps;
  for (auto mode : {CrashFileOps::Mode::kError, CrashFileOps::Mode::kPowerCut}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE((mode == CrashFileOps::Mode::kError ? "failed step " : "power cut before step ") +
                   std::to_string(n));
      ASSERT_LT(n, 50) << "a write that never ends";
      TempDir dir;
      const DataDir data(dir.path());
      ASSERT_TRUE(data.writeText("slot.txt", "old"));
      Status st = Status::success();
      bool fired = false, renamed = false;
      {
        CrashFileOps ops(dir.path(), mode, n);
        st = data.writeText("slot.txt", "new");
        fired = ops.fired();
        for (const std::string& step : ops.log()) renamed = renamed || step == "rename slot.txt.tmp slot.txt";
        if (mode == CrashFileOps::Mode::kPowerCut) ops.powerCut();
      }
      const auto read = data.readText("slot.txt");
      const std::string now = read ? *read : "(missing)";
      if (mode == CrashFileOps::Mode::kError) {
        // Once the rename is done the new file stays, even when the directory sync then fails.
        EXPECT_EQ(now, renamed ? "new" : "old") << st.error();
        if (st) {
          EXPECT_TRUE(renamed);
        }
        EXPECT_FALSE(data.exists("slot.txt.tmp"));
      } else {
        EXPECT_TRUE(now == "old" || now == "new") << now;
        if (!fired) {
          EXPECT_EQ(now, "new") << "a write reported done that a power cut undoes";
        }
      }
      if (!fired) {
        EXPECT_TRUE(st) << st.error();
        break;
      }
    }
  }
}

TEST(DataDirTest, InjectedRenameFaultLeavesBothFiles) {
  TempDir dir;
  const DataDir data(dir.path());
  ASSERT_TRUE(data.writeBytes("from.bin", "moving"));
  ASSERT_TRUE(data.writeBytes("to.bin", "staying"));
  {
    FaultScope fault(
        [](std::string_view step, std::string_view name) { return !(step == "rename" && name == "to.bin"); });
    EXPECT_FALSE(data.rename("from.bin", "to.bin"));
  }
  EXPECT_EQ(data.readBytes("from.bin").value(), "moving");
  EXPECT_EQ(data.readBytes("to.bin").value(), "staying");
  ASSERT_TRUE(data.rename("from.bin", "to.bin"));
  EXPECT_FALSE(data.exists("from.bin"));
  EXPECT_EQ(data.readBytes("to.bin").value(), "moving");
}

TEST(Md5Test, MatchesKnownDigests) {
  struct Case {
    std::string text;
    const char* digest;
  };
  static const std::string kLetters = [] {
    std::string s;
    while (s.size() < 1000) s += "abcdefghij";
    return s;
  }();
  for (const Case& c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                        Case{"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
                        Case{"ティアラを作ろう", "08257ddb74660ea40a26c6c537c7fde8"},
                        Case{"こんにちは、世界", "dc9e6aff49b775dda7102a221cbaf74f"},
                        // Lengths next to 56 and 64 bytes: the length field lands in the last or a new block.
                        Case{kLetters.substr(0, 55), "33fe4bf95507ce121210433ced6821eb"},
                        Case{kLetters.substr(0, 56), "78e8d6e3c21dc3d68cf8c361faaeaf51"},
                        Case{kLetters.substr(0, 63), "4f739960a0f8ef4bfbe8d6ec5d1a0bbe"},
                        Case{kLetters.substr(0, 64), "f18945eb18af1fc5765c1de6d76ad167"},
                        Case{kLetters.substr(0, 65), "4e39df1b8d2e568d4cbe8334a2b350e9"},
                        Case{kLetters.substr(0, 119), "d20d86251f6cc0b78c76bf411121b563"},
                        Case{kLetters.substr(0, 120), "2519b4ef63e03a62e0468c93b3cb0bfa"},
                        Case{kLetters.substr(0, 1000), "33ef314bbf752a16bcc48256b4b89e8e"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(md5Hex(c.text), c.digest);
    const std::string_view t = c.text;
    for (size_t cut = 0; cut <= t.size(); cut += cut < 130 ? 1 : 61) {
      EXPECT_EQ(md5Hex({t.substr(0, cut), t.substr(cut)}), c.digest) << "cut at " << cut;
      const size_t second = std::min(t.size(), cut + 7 + cut % 64);
      EXPECT_EQ(md5Hex({t.substr(0, cut), t.substr(cut, second - cut), "", t.substr(second)}), c.digest)
          << "cuts at " << cut << " and " << second;
    }
  }
}

}  // namespace
