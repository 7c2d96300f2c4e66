#pragma once
// Where devices, designs and their likes, reports and downloads live. Both backends keep the
// same contract, and the server keeps nothing between requests, so several servers can share
// one database. Every operation is one transaction; a failure changes nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "server/Design.h"

class Store {
 public:
  enum class Sort { kNewest = 1, kMostLiked = 2, kMostDownloaded = 3, kTrending = 4 };
  // What a like, report or download did. A repeat from the same device is not counted again.
  enum class Action { kCounted, kAlreadyCounted, kNoSuchDesign };

  struct Registration {
    int64_t accountId = 0;
    bool created = false;  // false when the id was already registered
  };
  struct Listed {
    int64_t infoNo = 0;
    Design design;
    int64_t likes = 0;
    int64_t downloads = 0;
    bool likedByViewer = false;
  };
  struct Page {
    int64_t total = 0;  // listed designs, all pages
    std::vector<Listed> designs;
  };
  struct Upload {
    bool accepted = false;  // false: the device uploaded within the interval; nothing stored
    int64_t infoNo = 0;
  };
  struct Reported {
    int64_t infoNo = 0;
    int64_t reports = 0;
    bool hidden = false;
    int64_t createdAt = 0;
  };
  struct Counts {
    int64_t devices = 0, designs = 0, hidden = 0, likes = 0, reports = 0, downloads = 0;
  };

  virtual ~Store() = default;

  // "sqlite:PATH" or "postgresql://...". Creates or upgrades the schema before returning.
  // `connections` bounds the pool; use the number of threads that call the store.
  static Result<std::unique_ptr<Store>> open(const std::string& url, int connections);

  // Registers `uuid` unless it is registered already; either way returns its account.
  virtual Result<Registration> registerDevice(const std::string& uuid, int64_t now) = 0;
  // The account of a registered device, or nullopt.
  virtual Result<std::optional<int64_t>> findDevice(const std::string& uuid) = 0;

  // Listed (not hidden) designs in `sort` order, newest first among equals.
  virtual Result<Page> list(Sort sort, int64_t offset, int limit, int64_t viewerAccount) = 0;

  virtual Result<Action> like(int64_t account, int64_t infoNo) = 0;
  // The report that brings the count since the last restore to `threshold` hides the design.
  virtual Result<Action> report(int64_t account, int64_t infoNo, int threshold) = 0;
  virtual Result<Action> download(int64_t account, int64_t infoNo) = 0;

  // Stores the design unless the device's last accepted upload is less than `minInterval`
  // seconds before `now` (or after it: a clock set back does not open the gate).
  virtual Result<Upload> upload(int64_t account, const Design& design, int64_t now, int64_t minInterval) = 0;
  // Stores a design as given, with no interval; for seeding benchmarks and tests.
  virtual Result<int64_t> insertDesign(int64_t account, const Design& design, int64_t createdAt, int64_t likes,
                                       int64_t downloads) = 0;

  // Operators. Reported: designs with any report or hidden, most reported first.
  virtual Result<std::vector<Reported>> reported() = 0;
  // false when no such design. Restoring also resets the count of reports that hide it.
  virtual Result<bool> setHidden(int64_t infoNo, bool hidden) = 0;
  virtual Result<bool> remove(int64_t infoNo) = 0;
  virtual Result<Counts> counts() = 0;
};
