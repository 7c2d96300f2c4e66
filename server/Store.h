#pragma once
// Where devices, designs and their likes, reports and downloads live. Both backends keep the
// same contract, and the server keeps nothing between requests, so several servers can share
// one database. Every operation is one transaction; a failure changes nothing.
#include <cstdint>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "server/Design.h"

class Store {
 public:
  enum class Sort { kNewest = 1, kMostLiked = 2, kMostDownloaded = 3, kTrending = 4 };
  // What a like, report or download did. A repeat from the same device is not counted again;
  // kNotCounted: a like or report of a device's own design, or a report from a device
  // registered too recently. Nothing is stored then.
  enum class Action { kCounted, kAlreadyCounted, kNoSuchDesign, kNotCounted };

  struct Device {
    int64_t accountId = 0;
    int64_t createdAt = 0;
    bool used = false;  // made a request that succeeded since it registered
  };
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
    int64_t reportsSinceRestore = 0;  // the count the threshold is judged by
    int64_t likes = 0;
    int64_t downloads = 0;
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
  // A registered device, or nullopt.
  virtual Result<std::optional<Device>> findDevice(const std::string& uuid) = 0;
  // Records that the device was used, so its row is kept for good; false when it was already.
  virtual Result<bool> markUsed(int64_t account, int64_t now) = 0;
  // Removes devices never used and registered before `registeredBefore`; returns how many.
  virtual Result<int64_t> removeUnusedDevices(int64_t registeredBefore) = 0;

  // Listed (not hidden) designs in `sort` order, newest first among equals. An offset at or
  // past the end is answered from the kept total, without walking the index.
  virtual Result<Page> list(Sort sort, int64_t offset, int limit, int64_t viewerAccount) = 0;

  // A like of the device's own design is not counted.
  virtual Result<Action> like(int64_t account, int64_t infoNo) = 0;
  // Counted only from a device registered at or before `registeredBy` that did not upload the
  // design. The report that brings the count since the last restore to `threshold` hides it.
  virtual Result<Action> report(int64_t account, int64_t infoNo, int threshold, int64_t registeredBy) = 0;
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

  // How many listings walked the index; pages past the end do not.
  int64_t listWalks() const { return listWalks_.load(); }

 protected:
  std::atomic<int64_t> listWalks_{0};
};
