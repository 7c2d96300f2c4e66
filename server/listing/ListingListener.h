#pragma once
// Hears the PostgreSQL announcements of listing changes (LISTEN on "<schema>.listing", which
// PostgresStore's trigger notifies at each commit that raises the listing version) on a
// connection and thread of its own. A lost connection is reported at once and made again
// with a growing pause (0.1 s doubling to 5 s); a connection that stays quiet is asked the
// version every 3 s, which must be answered within 2 s, and runs with TCP keepalive and
// tcp_user_timeout, so that a silently dropped or stalled link counts as lost within seconds,
// and a raise whose notice never went out (its writer's link broke after the commit) is told
// then. Notifications sent while disconnected are gone: whoever uses them must treat a loss
// as "anything may have changed".
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ListingListener {
 public:
  struct Events {
    std::function<void(int64_t version)> changed;  // a commit raised the version to this
    std::function<void()> lost;                    // the listening connection went away
  };

  // Starts listening at once; `url` is a libpq connection URI (its search_path picks the
  // schema). Events run on the listener's thread.
  ListingListener(std::string url, Events events);
  ~ListingListener();
  ListingListener(const ListingListener&) = delete;
  ListingListener& operator=(const ListingListener&) = delete;

  bool connected() const { return connected_.load(); }
  int64_t notifications() const { return notifications_.load(); }
  // Connections lost since start.
  int64_t losses() const { return losses_.load(); }

 private:
  void run();
  // Serves one connection until it is lost or the listener stops.
  void listen(struct pg_conn* conn);
  // Waits up to `ms`, or less when stopping; false once stopping.
  bool pause(int ms);

  const std::string url_;
  const Events events_;
  std::atomic<bool> connected_{false};
  std::atomic<int64_t> notifications_{0}, losses_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // guarded by mutex_
  std::thread thread_;
};
