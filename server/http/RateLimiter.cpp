#include "server/http/RateLimiter.h"

#include <algorithm>
#include <cmath>

RateLimiter::RateLimiter(int64_t burst, double perSecond, size_t maxKeys)
    : burst_(static_cast<double>(burst)), perSecond_(perSecond), maxKeys_(maxKeys) {}

double RateLimiter::level(const Bucket& b, int64_t now) const {
  const double elapsed = static_cast<double>(std::max<int64_t>(0, now - b.at));
  return std::min(burst_, b.tokens + elapsed * perSecond_);
}

int64_t RateLimiter::take(const std::string& key, int64_t now) {
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxKeys_) {
      // A full bucket is the same as no bucket: dropping those loses nothing.
      std::erase_if(buckets_, [&](const auto& kv) { return level(kv.second, now) >= burst_; });
      // Still full: every key is busy. Starting afresh lets some through rather than none.
      if (buckets_.size() >= maxKeys_) buckets_.clear();
    }
    it = buckets_.emplace(key, Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  b.tokens = level(b, now);
  b.at = std::max(b.at, now);
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return 0;
  }
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil((1.0 - b.tokens) / perSecond_)));
}
