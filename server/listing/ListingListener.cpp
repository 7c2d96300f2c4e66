#include "server/listing/ListingListener.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {
constexpr int kPollMs = 250;         // how often the thread looks at the stop flag
constexpr int kQuietCheckMs = 3000;  // a connection this quiet is asked a question
constexpr int kFirstPauseMs = 100, kLongestPauseMs = 5000;

bool commandOk(PGconn* conn, const std::string& sql) {
  PGresult* r = PQexec(conn, sql.c_str());
  const ExecStatusType st = PQresultStatus(r);
  PQclear(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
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
    PGconn* conn = PQconnectdb(url_.c_str());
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
      // A link cut without a word from the peer only shows when something is sent.
      if (!commandOk(conn, "SELECT 1")) return;
      quietMs = 0;
    }
    if (PQstatus(conn) != CONNECTION_OK) return;
    while (PGnotify* n = PQnotifies(conn)) {
      const int64_t version = std::strtoll(n->extra, nullptr, 10);
      PQfreemem(n);
      ++notifications_;
      if (events_.changed) events_.changed(version);
    }
  }
}
