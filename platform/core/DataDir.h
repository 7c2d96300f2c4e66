#pragma once
// Files in the app's persistent data directory. Every write goes to a temporary name, is
// flushed to disk, renamed into place and the directory synced, so a reader sees either the old
// file or the new one, and a write reported done survives a power cut. Every change to the disk
// goes through FileOps, where tests count, fail or drop the steps.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

class DataDir {
 public:
  explicit DataDir(std::string root = {});

  const std::string& root() const { return root_; }
  std::string path(std::string_view name) const;
  // Creates the directory (and its parents) when missing.
  Status ensureExists() const;

  // Whole-file UTF-8 text; a leading byte-order mark is skipped on read and written on write.
  Result<std::string> readText(std::string_view name) const;
  Status writeText(std::string_view name, std::string_view text) const;
  // Writes the file in place and flushes its bytes to disk, without the directory sync: for a
  // file that is renamed into place afterwards and made durable, with its siblings, by one
  // sync(). A write cut off leaves it partial, so only files that a reader verifies are staged.
  Status stageText(std::string_view name, std::string_view text) const;
  Result<std::string> readBytes(std::string_view name) const;
  Status writeBytes(std::string_view name, std::string_view bytes) const;
  // Removes the file; a missing file is no failure. Durable after sync().
  Status remove(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Renames `from` to `to` inside the directory, replacing `to`. The fault hook is asked
  // ("rename", to) first. Durable after sync().
  Status rename(std::string_view from, std::string_view to) const;
  // Makes the renames and removals done so far in the directory durable.
  Status sync() const;

  // Tests inject failures here: the hook is asked before each step of a write ("write",
  // "flush", "rename") with the final file name and fails the step by returning false.
  using FaultHook = std::function<bool(std::string_view step, std::string_view name)>;
  static void setFaultHook(FaultHook hook);

  // How many file writes, renames and removals have completed in any data directory of this
  // process. A store that mirrors the directory elsewhere (the browser copies it into
  // IndexedDB) compares it once a frame to know that something changed.
  static uint64_t changes();

  static constexpr std::string_view kBom = "\xEF\xBB\xBF";

 private:
  // The pieces are written one after another, so a text and its mark are never joined in a copy.
  Status atomicWrite(std::string_view name, std::initializer_list<std::string_view> pieces) const;
  // Writes the pieces one after another to `filePath` and flushes them; the fault hook is asked
  // as for `name`.
  Status writeFlushed(const std::string& filePath, std::string_view name,
                      std::initializer_list<std::string_view> pieces) const;
  std::string root_;
};
