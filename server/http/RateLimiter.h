#pragma once
// Token buckets by key (a client address, a device id): each holds up to `burst` tokens and
// gains `perSecond` of them back evenly; a request takes one. Keys whose buckets have filled
// up again are forgotten when the table grows past `maxKeys`, so many one-off clients cost
// bounded memory. Safe to call from several threads.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
 public:
  RateLimiter(int64_t burst, double perSecond, size_t maxKeys = 200000);

  // 0 when a token was taken; otherwise the whole seconds until one will be there (at least
  // 1), and nothing was taken. `now` is in seconds and may stand still or move back.
  int64_t take(const std::string& key, int64_t now);

 private:
  struct Bucket {
    double tokens;
    int64_t at;
  };
  double level(const Bucket& b, int64_t now) const;

  const double burst_, perSecond_;
  const size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};
