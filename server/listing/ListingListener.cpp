#include "server/listing/ListingListener.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

namespace {
constexpr int kPollMs = 250;         // how often the thread looks at the stop flag
constexpr int kQuietCheckMs = 3000;  // a connection this quiet is asked a question
constexpr int kAnswerMs = 2000;      // within which the question must be answered
constexpr int kFirstPauseMs = 100, kLongestPauseMs = 5000;

// The kernel's own watch on the link: keepalive probes on a quiet connection, and a send
// that stays unacknowledged this long ends the connection, so a peer that vanished shows
// within seconds rather than the kernel's quarter of an hour.
const char* const kLinkKeywords[] = {"dbname",           "keepalives",       "keepalives_idle", "keepalives_interval",
                                     "keepalives_count", "tcp_user_timeout", "connect_timeout", nullptr};

bool commandOk(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType st = PQresultStatus(r);
  PQclear(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

// Asks `sql` and waits at most `ms` for its answer: a link that still takes bytes but never
// answers (a peer or middlebox that stopped reading) counts as lost, which no socket option
// would tell. An answer counts whatever it says (an error too: the link carried it); the first
// value of a row it returns goes to `value`. Notifications that arrive meanwhile stay queued
// for PQnotifies.
bool answeredWithin(PGconn* conn, const char* sql, int ms, std::optional<int64_t>& value) {
  value.reset();
  if (!PQsendQuery(conn, sql)) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    while (!PQisBusy(conn)) {
      PGresult* r = PQgetResult(conn);
      if (!r) return true;
      if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0))
        value = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
      PQclear(r);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{PQsocket(conn), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) < 0 || (p.revents && PQconsumeInput(conn) == 0)) return false;
  }
}
}  // namespace

ListingListener::ListingListener(std::string url, Events events)
    : url_(std::move(url)), events_(std::move(events)), thread_([this] { run(); }) {}

ListingListener::~ListingListener() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool ListingListener::pause(int ms) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void ListingListener::run() {
  int pauseMs = kFirstPauseMs;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    const char* values[] = {url_.c_str(), "1", "5", "1", "3", "5000", "5", nullptr};
    PGconn* conn = PQconnectdbParams(kLinkKeywords, values, 1);
    std::string channel;
    if (PQstatus(conn) == CONNECTION_OK) {
      PGresult* r = PQexec(conn, "SELECT current_schema()");
      if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 && !PQgetisnull(r, 0, 0))
        channel = std::string(PQgetvalue(r, 0, 0)) + ".listing";
      PQclear(r);
    }
    char* quoted = channel.empty() ? nullptr : PQescapeIdentifier(conn, channel.c_str(), channel.size());
    const bool listening = quoted && commandOk(conn, std::string("LISTEN ") + quoted);
    if (quoted) PQfreemem(quoted);
    if (listening) {
      pauseMs = kFirstPauseMs;
      connected_ = true;
      listen(conn);
      connected_ = false;
    }
    PQfinish(conn);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    if (listening) {
      ++losses_;
      if (events_.lost) events_.lost();
    }
    if (!pause(pauseMs)) return;
    pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
  }
}

void ListingListener::listen(PGconn* conn) {
  int quietMs = 0;
  int64_t highest = -1;  // the highest version told on this connection
  const auto tell = [&](int64_t version) {
    highest = std::max(highest, version);
    if (events_.changed) events_.changed(version);
  };
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    pollfd p{PQsocket(conn), POLLIN, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0) return;
    if (ready > 0) {
      if (PQconsumeInput(conn) == 0) return;
      quietMs = 0;
    } else if ((quietMs += kPollMs) >= kQuietCheckMs) {
      // A link cut without a word from the peer only shows when something is sent. The
      // question reads the version too: a writer whose own link broke between its commit and
      // its notice announced nothing, and a quiet gallery would otherwise never hear of it.
      std::optional<int64_t> version;
      if (!answeredWithin(conn, "SELECT sum(version)::bigint FROM listing_shards", kAnswerMs, version)) return;
      if (version && *version > highest) tell(*version);
      quietMs = 0;
    }
    if (PQstatus(conn) != CONNECTION_OK) return;
    while (PGnotify* n = PQnotifies(conn)) {
      const int64_t version = std::strtoll(n->extra, nullptr, 10);
      PQfreemem(n);
      ++notifications_;
      tell(version);
    }
  }
}
