#pragma once
// Places far into each listing order, noted by walks of the whole order and made again in the
// background as writes come, so that a page deep in a large gallery is read from a place near
// it instead of skipping every design before it. A noted place is exact at the version of its
// walk; once writes have moved designs across it, it is off by as many designs as moved.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/store/Store.h"

class PlaceWalks {
 public:
  // Reads a walk of order `sort` (1..4).
  using Walker = std::function<Result<Store::Walked>(int sort, int64_t stride)>;
  struct Settings {
    int64_t stride = 32;  // designs between noted places
    // A walk this old, and ten times as old as it took, is made again once the version moved:
    // walks take at most a tenth of a connection.
    int64_t refreshMicros = 1'000'000;
  };

  PlaceWalks(Walker walker, Settings settings);
  ~PlaceWalks();  // waits for a walk under way
  PlaceWalks(const PlaceWalks&) = delete;
  PlaceWalks& operator=(const PlaceWalks&) = delete;

  // A noted place of `sort` at or before `offset`: the key of the design just before it and
  // its offset; nullopt until the order's first walk has ended (which this asks for). Asks for
  // a new walk when the last is older than the refresh time and of another version than
  // `version` (see Settings). Never waits for a walk.
  struct Place {
    Store::SortKey after;
    int64_t offset = 0;
  };
  std::optional<Place> near(int sort, int64_t offset, int64_t version);
  // Walks ended so far, all orders.
  int64_t walks() const;

 private:
  void run();

  const Walker walker_;
  const Settings settings_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  struct Order {
    Store::Walked walk;
    int64_t walkedAt = 0;  // steady microseconds at the start of the walk
    int64_t tookMicros = 0;
    bool asked = false;
  };
  std::array<Order, 4> orders_;
  int64_t walks_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};
