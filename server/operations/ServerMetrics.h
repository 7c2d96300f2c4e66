#pragma once
// Request counts by route and status, and latency histograms by route, in Prometheus text
// format 0.0.4. Routes are the server's own registered paths (a closed set), so a client
// cannot grow the table with made-up paths. Safe to call from several threads: each counts in
// a table of its own (ThreadShards), which the rendering adds up.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "server/base/ThreadShards.h"

class ServerMetrics {
 public:
  // Upper bounds of the latency buckets, in seconds; the last bucket is +Inf.
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    2.5};

  // One answered request: its route ("-" when none matched), HTTP status and time taken.
  void observe(const std::string& route, int status, int64_t micros);
  // Appends the request counters and histograms.
  void render(std::string& out) const;

  // One sample line: `name{labels} value`; labels may be empty.
  static void sample(std::string& out, const std::string& name, const std::string& labels, double value);
  // `# HELP` and `# TYPE` lines.
  static void describe(std::string& out, const std::string& name, const char* type, const char* help);
  // A label value with \, " and newline escaped.
  static std::string quoted(const std::string& value);

 private:
  struct Route {
    std::map<int, uint64_t> byStatus;
    std::array<uint64_t, kBuckets.size() + 1> buckets{};
    uint64_t count = 0;
    int64_t micros = 0;
  };
  using Routes = std::map<std::string, Route, std::less<>>;
  ThreadShards<Routes> routes_;
};
