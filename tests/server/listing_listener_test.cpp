// Guards the PostgreSQL change announcements against: a write that raises the listing version
// unheard by a listening server, or heard with another version; one gallery's writes heard by
// another that shares the database server (each schema has its own channel); a listening
// connection that is cut and never made again, or whose loss goes unreported (the cache would
// then trust pages it was never told were stale); a link that goes silent without a word (a
// peer or middlebox that stops reading but never closes) taken for a quiet one for minutes;
// writes on many connections at once (each raising its own row of the version) that lose a
// raise, or whose last notice falls short of the version they all reach; a raise made by hand
// in SQL that goes unannounced; a commit whose own notice never went out (the writer's link
// broke in between) never heard by a gallery that stays quiet after it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <pqxx/pqxx>
#include <thread>
#include <vector>

#include "server/listing/ListingListener.h"
#include "tests/server/ServerHarness.h"

namespace {

// Waits up to ten seconds for `probe`; the limit only bounds a failing test.
template <class F>
bool eventually(F probe) {
  for (int i = 0; i < 1000; ++i) {
    if (probe()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return probe();
}

// A listener's `changed` that keeps the highest version told.
std::function<void(int64_t)> keepHighest(std::atomic<int64_t>& highest) {
  return [&highest](int64_t v) {
    int64_t cur = highest.load();
    while (v > cur && !highest.compare_exchange_weak(cur, v)) {
    }
  };
}

// A TCP relay on loopback to `port`: forwards each connection both ways until stall(), from
// which on the connections it holds are neither read nor closed, as a link that died quietly;
// connections made later are forwarded again.
class Relay {
 public:
  explicit Relay(int port) : target_(port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = address(0);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] {
      for (int client; (client = ::accept(listener_, nullptr, nullptr)) >= 0;) {
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in t = address(target_);
        if (::connect(server, reinterpret_cast<sockaddr*>(&t), sizeof t) != 0) {
          ::close(client);
          ::close(server);
          continue;
        }
        std::lock_guard lock(mutex_);
        fds_.insert(fds_.end(), {client, server});
        pumps_.emplace_back(
            [this, client, server, generation = generation_.load()] { pump(client, server, generation); });
      }
    });
  }
  ~Relay() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    accepter_.join();
    for (auto& t : pumps_) t.join();
    for (int fd : fds_) ::close(fd);
  }
  int port() const { return port_; }
  void stall() { ++generation_; }

 private:
  static sockaddr_in address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
  }
  void pump(int a, int b, int generation) {
    char buf[16384];
    while (!stopping_ && generation_ == generation) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (::poll(p, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!p[i].revents) continue;
        const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
        if (n <= 0 || ::send(p[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
      }
    }
  }
  const int target_;
  int listener_ = -1, port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> generation_{0};
  std::mutex mutex_;
  std::vector<int> fds_;
  std::vector<std::thread> pumps_;
  std::thread accepter_;
};

TEST(ListingListenerTest, ALinkThatStallsSilentlyIsLostAndMadeAgainWithinSeconds) {
  TestDatabase mine(Backend::kPostgres);
  ASSERT_FALSE(mine.url().empty()) << kNoPostgres;
  auto store = Store::open(mine.url(), 1);
  ASSERT_TRUE(store) << store.error();
  // The same database, through the relay: postgresql://user@127.0.0.1:PORT/db?...
  std::string url = mine.url();
  const size_t host = url.find("127.0.0.1:"), slash = url.find('/', host);
  ASSERT_TRUE(host != std::string::npos && slash != std::string::npos) << "LUMI_PG_URL is not on 127.0.0.1: " << url;
  Relay relay(std::stoi(url.substr(host + 10, slash - host - 10)));
  url.replace(host + 10, slash - host - 10, std::to_string(relay.port()));
  std::atomic<int> changes{0}, losses{0};
  ListingListener listener(url, {[&](int64_t) { ++changes; }, [&] { ++losses; }});
  ASSERT_TRUE(eventually([&] { return listener.connected(); }));

  relay.stall();
  const auto stalled = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000 && losses.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(losses.load(), 1) << "a stalled link was still taken for a quiet one after 10 s";
  ASSERT_TRUE(eventually([&] { return listener.connected(); })) << "no new listening connection";
  EXPECT_LT(std::chrono::steady_clock::now() - stalled, std::chrono::seconds(10));
  // The new connection hears writes again.
  auto account = store.value()->registerDevice("0123456789abcdef0123456789abcdef", 1000);
  ASSERT_TRUE(account);
  Design d;
  d.baseId = 1;
  d.baseColorType = 1;
  ASSERT_TRUE(store.value()->insertDesign(account->accountId, d, 1000, 0, 0));
  EXPECT_TRUE(eventually([&] { return changes.load() >= 1; }));
}

TEST(ListingListenerTest, HearsWritesOfItsOwnGalleryAndComesBackAfterALoss) {
  TestDatabase mine(Backend::kPostgres), other(Backend::kPostgres);
  ASSERT_FALSE(mine.url().empty()) << kNoPostgres;
  auto store = Store::open(mine.url(), 1);
  auto otherStore = Store::open(other.url(), 1);
  ASSERT_TRUE(store && otherStore);
  const std::string app = "lumi_listen_" + std::to_string(getpid());
  std::atomic<int> changes{0}, losses{0};
  std::atomic<int64_t> lastVersion{-1};
  ListingListener listener(mine.url() + "&application_name=" + app, {[&](int64_t v) {
                                                                       lastVersion = v;
                                                                       ++changes;
                                                                     },
                                                                     [&] { ++losses; }});
  ASSERT_TRUE(eventually([&] { return listener.connected(); }));

  auto account = store.value()->registerDevice("0123456789abcdef0123456789abcdef", 1000);
  ASSERT_TRUE(account);
  Design d;
  d.baseId = 1;
  d.baseColorType = 1;
  ASSERT_TRUE(store.value()->insertDesign(account->accountId, d, 1000, 0, 0));
  ASSERT_TRUE(eventually([&] { return changes.load() == 1; }));
  auto state = store.value()->viewerState(0, {});
  ASSERT_TRUE(state);
  EXPECT_EQ(lastVersion.load(), state->version);

  // Another gallery's write is not ours.
  ASSERT_TRUE(otherStore.value()->insertDesign(account->accountId, d, 1000, 0, 0));
  // A write of ours after it shows the other one was passed over, not just slow.
  ASSERT_TRUE(store.value()->insertDesign(account->accountId, d, 1001, 0, 0));
  ASSERT_TRUE(eventually([&] { return changes.load() >= 2; }));
  EXPECT_EQ(changes.load(), 2);

  pqxx::connection admin(std::getenv("LUMI_PG_URL"));
  pqxx::nontransaction w(admin);
  auto killed =
      w.exec_params("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = $1", app);
  ASSERT_EQ(killed.size(), 1u);
  ASSERT_TRUE(eventually([&] { return losses.load() == 1; })) << "the loss was not reported";
  ASSERT_TRUE(eventually([&] { return listener.connected(); })) << "no new listening connection";
  EXPECT_EQ(listener.losses(), 1);
  ASSERT_TRUE(store.value()->insertDesign(account->accountId, d, 1002, 0, 0));
  EXPECT_TRUE(eventually([&] { return changes.load() == 3; })) << "the new connection hears nothing";
}

TEST(ListingListenerTest, ConcurrentWritersEachRaiseTheVersionAndTheLastNoticeReachesIt) {
  TestDatabase db(Backend::kPostgres);
  ASSERT_FALSE(db.url().empty()) << kNoPostgres;
  constexpr int kWriters = 8, kEach = 25;
  auto store = Store::open(db.url(), kWriters);
  ASSERT_TRUE(store) << store.error();
  std::atomic<int64_t> highest{-1};
  ListingListener listener(db.url(), {keepHighest(highest), {}});
  ASSERT_TRUE(eventually([&] { return listener.connected(); }));
  auto account = store.value()->registerDevice("0123456789abcdef0123456789abcdee", 1000);
  ASSERT_TRUE(account);
  const int64_t before = store.value()->viewerState(0, {})->version;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int t = 0; t < kWriters; ++t)
    writers.emplace_back([&] {
      Design d;
      d.baseId = 1;
      d.baseColorType = 1;
      for (int i = 0; i < kEach; ++i)
        if (!store.value()->insertDesign(account->accountId, d, 1000, 0, 0)) ++failures;
    });
  for (auto& w : writers) w.join();
  ASSERT_EQ(failures.load(), 0);
  auto page = store.value()->list(Store::Sort::kNewest, 0, 1, 0);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->total, kWriters * kEach);
  EXPECT_EQ(page->version, before + kWriters * kEach) << "every write raises the version once";
  EXPECT_TRUE(eventually([&] { return highest.load() == page->version; })) << "heard " << highest.load();

  // A raise by hand, on a row no connection of the store may be using: announced by the trigger.
  pqxx::connection admin(db.url());
  pqxx::nontransaction(admin).exec("UPDATE listing_shards SET version = version + 3 WHERE shard = 63");
  EXPECT_TRUE(eventually([&] { return highest.load() == page->version + 3; })) << "heard " << highest.load();
}

TEST(ListingListenerTest, ARaiseWhoseNoticeNeverWentOutIsHeardOnceTheLinkIsQuiet) {
  TestDatabase db(Backend::kPostgres);
  ASSERT_FALSE(db.url().empty()) << kNoPostgres;
  auto store = Store::open(db.url(), 1);
  ASSERT_TRUE(store) << store.error();
  std::atomic<int64_t> highest{-1};
  ListingListener listener(db.url(), {keepHighest(highest), {}});
  ASSERT_TRUE(eventually([&] { return listener.connected(); }));
  const int64_t before = store.value()->viewerState(0, {})->version;
  // As a server's write does, with the trigger told that the writer announces after its
  // commit, and then no announcement: its link broke in between.
  pqxx::connection admin(db.url());
  pqxx::work w(admin);
  w.exec("SELECT set_config('lumitrove.announce', 'after commit', true)");
  w.exec("UPDATE listing_shards SET version = version + 1 WHERE shard = 5");
  w.commit();
  // Heard at the next quiet check (every 3 s), not never; up to 10 s bounds a failing test.
  EXPECT_TRUE(eventually([&] { return highest.load() == before + 1; })) << "heard " << highest.load();
}

}  // namespace
