/*
 * Counts answered requests per route, by status and by latency bucket, and writes the totals as
 * text. observe() adds to the calling thread's table; render() first sums the tables into a local
 * map and formats from that. ServiceStatus uses the static line builders for its own metrics.
 */
#include "server/operations/ServerMetrics.h"

#include <cstdio>

void ServerMetrics::observe(const std::string& route, int status, int64_t micros) {
  const double seconds = static_cast<double>(micros) / 1e6;
  // Finds the first bound not below the time: 3000 micros pass 0.0005, 0.001 and 0.0025 and land
  // at index 3 (0.005). A time equal to a bound stays in that bucket; one above 2.5 s ends at
  // index 12, the extra slot.
  size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  routes_.withMine([&](Routes& routes) {
    auto it = routes.find(route);
    if (it == routes.end()) it = routes.emplace(route, Route{}).first;
    Route& r = it->second;
    ++r.byStatus[status];
    ++r.buckets[bucket];
    ++r.count;
    r.micros += micros;
  });
}

std::string ServerMetrics::quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + '"';
}

// Labels are written as given, so their values must have been through quoted() already. Ten
// significant digits keep whole counts exact up to 9999999999.
void ServerMetrics::sample(std::string& out, const std::string& name, const std::string& labels, double value) {
  char number[64];
  std::snprintf(number, sizeof number, "%.10g", value);
  out += name;
  if (!labels.empty()) out += '{' + labels + '}';
  out += ' ';
  out += number;
  out += '\n';
}

void ServerMetrics::describe(std::string& out, const std::string& name, const char* type, const char* help) {
  out += "# HELP " + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

void ServerMetrics::render(std::string& out) const {
  Routes all;
  routes_.forEach([&all](const Routes& routes) {
    for (const auto& [route, r] : routes) {
      Route& sum = all[route];
      for (const auto& [status, n] : r.byStatus) sum.byStatus[status] += n;
      for (size_t i = 0; i < r.buckets.size(); ++i) sum.buckets[i] += r.buckets[i];
      sum.count += r.count;
      sum.micros += r.micros;
    }
  });
  describe(out, "lumitrove_http_requests_total", "counter", "Requests answered, by route and HTTP status.");
  for (const auto& [route, r] : all)
    for (const auto& [status, n] : r.byStatus)
      sample(out, "lumitrove_http_requests_total",
             "route=" + quoted(route) + ",status=" + quoted(std::to_string(status)), static_cast<double>(n));
  describe(out, "lumitrove_http_request_duration_seconds", "histogram",
           "Time from a request's first header to its reply sent, by route.");
  for (const auto& [route, r] : all) {
    const std::string label = "route=" + quoted(route);
    // observe() raises one bucket per request, but a histogram's `le` samples each include the
    // faster ones: stored counts 2, 3, 1 are written as 2, 5, 6. The +Inf sample therefore equals
    // the route's count.
    uint64_t cumulative = 0;
    for (size_t i = 0; i <= kBuckets.size(); ++i) {
      cumulative += r.buckets[i];
      char le[32];
      if (i < kBuckets.size()) std::snprintf(le, sizeof le, "%g", kBuckets[i]);
      else std::snprintf(le, sizeof le, "+Inf");
      sample(out, "lumitrove_http_request_duration_seconds_bucket", label + ",le=" + quoted(le),
             static_cast<double>(cumulative));
    }
    sample(out, "lumitrove_http_request_duration_seconds_sum", label, static_cast<double>(r.micros) / 1e6);
    sample(out, "lumitrove_http_request_duration_seconds_count", label, static_cast<double>(r.count));
  }
}
