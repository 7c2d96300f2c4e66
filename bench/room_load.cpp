// The rooms' load: ROOMS rooms of MEMBERS people each, every person sending RATE edits a second
// (a set of one field of a random jewel of the room, which was made holding JEWELS jewels), all
// over WebSockets on loopback against a lumitrove-server. Measures, for each edit, the time from
// its sender's send to each other member's receipt of it, and the server's CPU time per edit
// (utime + stime of /proc/PID/stat over the measured time, divided by the edits the server put
// in order in it). Many connections on few threads (one io_context each).
//
//   room_load --port P --uuid DEVICE --server-pid PID [--rooms 100] [--members 4] [--rate 10]
//             [--jewels 5] [--seconds 4] [--repeats 5] [--threads 2]
// Prints one line per repeat:  RESULT p50_ms p99_ms cpu_us_per_edit edits receipts
// and at the end "LOST n": receipts of edits sent that had not come a second after the last. Rooms are made
// with POST /room/new, each address at most 9 a minute: they are spread over 127.0.0.2 and up.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  int port = 0;
  std::string uuid;
  int serverPid = 0;
  int rooms = 100, members = 4, rate = 10, jewels = 5, seconds = 4, repeats = 5, threads = 2;
};

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The loopback address of the k-th client: 127.0.0.2 and up, so that no one address makes
// more rooms than the server allows it.
asio::ip::address_v4 clientAddress(int k) { return asio::ip::make_address_v4("127.0.0." + std::to_string(2 + k)); }

std::string formEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += char(c);
    else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string designText(int jewels) {
  std::string d =
      "{\"base\":{\"id\":10000,\"ct\":1,\"c1\":[1,1,1,1],\"c2\":[1,1,1,1],\"c3\":[1,1,1,1]},"
      "\"back\":{\"colour\":[1,1,1,1],\"pattern\":[1,1,1,1],\"patternID\":0},\"jewels\":[";
  for (int j = 1; j <= jewels; ++j) {
    if (j > 1) d += ',';
    d += "{\"id\":" + std::to_string(j) + ",\"part\":100000,\"ct\":1,\"s\":1,\"x\":" + std::to_string(j * 10) +
         ",\"y\":0,\"r\":0,\"c1\":[1,0,0,1],\"c2\":[1,1,1,1]}";
  }
  return d + "]}";
}

// The integer after "key": in a frame, or -1.
int64_t field(std::string_view frame, std::string_view key) {
  const size_t at = frame.find(key);
  if (at == std::string_view::npos) return -1;
  int64_t v = -1;
  const char* begin = frame.data() + at + key.size();
  std::from_chars(begin, frame.data() + frame.size(), v);
  return v;
}

std::string makeRoom(const Options& o, int k) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.open(tcp::v4());
  socket.bind({clientAddress(k / 9), 0});
  socket.connect({asio::ip::make_address("127.0.0.1"), uint16_t(o.port)});
  http::request<http::string_body> req{http::verb::post, "/room/new", 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::content_type, "application/x-www-form-urlencoded");
  req.body() = "uuid=" + formEncode(o.uuid) + "&design=" + formEncode(designText(o.jewels));
  req.prepare_payload();
  http::write(socket, req);
  beast::flat_buffer buf;
  http::response<http::string_body> res;
  http::read(socket, buf, res);
  const std::string& body = res.body();
  const size_t at = body.find("\"code\":\"");
  if (at == std::string::npos) throw std::runtime_error("POST /room/new answered " + body);
  return body.substr(at + 8, 6);
}

struct Room;

// One person: a WebSocket, the send times of its edits by their n, and what it measured.
class Member : public std::enable_shared_from_this<Member> {
 public:
  Member(asio::io_context& io, Room& room, int index, int addressIndex)
      : io_(io), ws_(io), timer_(io), room_(room), index_(index), addressIndex_(addressIndex) {}
  void start(const Options& o, const std::string& code);
  void beginEdits(const Options& o, int64_t until);
  int number() const { return number_; }
  bool welcomed() const { return welcomed_; }
  std::vector<int64_t> sentAt;  // by n - 1: nanoseconds, 0 until sent
  std::vector<double> latencies;
  std::mutex latencyMutex;  // the measuring thread takes them between repeats
  std::atomic<int64_t> receipts{0};
  std::atomic<bool> failed{false};

 private:
  void read();
  void send(std::string text);
  void writeNext();
  void tick();

  asio::io_context& io_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer timer_;
  Room& room_;
  int index_, addressIndex_;
  beast::flat_buffer in_;
  std::deque<std::string> out_;
  bool writing_ = false;
  std::atomic<int> number_{0};
  std::atomic<bool> welcomed_{false};
  int64_t n_ = 0, until_ = 0;
  Clock::duration period_{};
  std::mt19937 rng_;
  int jewels_ = 0;
};

struct Room {
  std::string code;
  std::vector<std::shared_ptr<Member>> members;
  // The member by its number in the room (members hold their own send times).
  Member* byNumber(int m) {
    for (auto& p : members)
      if (p->number() == m) return p.get();
    return nullptr;
  }
};

void Member::start(const Options& o, const std::string& code) {
  jewels_ = o.jewels;
  rng_.seed(uint32_t(index_ * 7919 + 17));
  sentAt.assign(size_t(o.rate * o.seconds * o.repeats + o.rate * 4 + 16), 0);
  auto& sock = beast::get_lowest_layer(ws_).socket();
  sock.open(tcp::v4());
  sock.bind({clientAddress(addressIndex_), 0});
  beast::get_lowest_layer(ws_).async_connect(
      tcp::endpoint{asio::ip::make_address("127.0.0.1"), uint16_t(o.port)},
      [self = shared_from_this(), code](beast::error_code ec) {
        if (ec) {
          std::cerr << "connect: " << ec.message() << "\n";
          self->failed = true;
          return;
        }
        beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true));
        self->ws_.text(true);
        self->ws_.async_handshake("127.0.0.1", "/room/" + code + "/ws", [self](beast::error_code ec) {
          if (ec) {
            std::cerr << "handshake: " << ec.message() << "\n";
            self->failed = true;
            return;
          }
          char client[33];
          std::snprintf(client, sizeof client, "%016x%016x", unsigned(self->index_ + 1), 0xbe9c4u);
          self->send(std::string("{\"t\":\"join\",\"client\":\"") + client + "\",\"seq\":0}");
          self->read();
        });
      });
}

void Member::read() {
  ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, size_t) {
    if (ec) {
      if (!self->failed) std::cerr << "read: " << ec.message() << "\n";
      self->failed = true;
      return;
    }
    const int64_t at = nowNs();
    const std::string_view frame(static_cast<const char*>(self->in_.data().data()), self->in_.size());
    if (frame.find("\"t\":\"edit\"") != std::string_view::npos) {
      const int64_t m = field(frame, "\"m\":"), n = field(frame, "\"n\":");
      if (m != self->number_ && m > 0 && n > 0) {
        Member* sender = self->room_.byNumber(int(m));
        if (sender && size_t(n) <= sender->sentAt.size()) {
          const int64_t sent = __atomic_load_n(&sender->sentAt[size_t(n - 1)], __ATOMIC_ACQUIRE);
          if (sent > 0) {
            std::lock_guard lock(self->latencyMutex);
            self->latencies.push_back(double(at - sent) / 1e6);
            ++self->receipts;
          }
        }
      }
    } else if (frame.find("\"t\":\"welcome\"") != std::string_view::npos) {
      self->number_ = int(field(frame, "\"you\":"));
      self->welcomed_ = true;
    } else if (frame.find("\"t\":\"error\"") != std::string_view::npos) {
      std::cerr << "error frame: " << frame << "\n";
      self->failed = true;
    }
    self->in_.consume(self->in_.size());
    self->read();
  });
}

void Member::send(std::string text) {
  out_.push_back(std::move(text));
  writeNext();
}

void Member::writeNext() {
  if (writing_ || out_.empty()) return;
  writing_ = true;
  ws_.async_write(asio::buffer(out_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
    self->writing_ = false;
    self->out_.pop_front();
    if (ec) {
      self->failed = true;
      return;
    }
    self->writeNext();
  });
}

// Starts this member's edits, RATE a second at an even pace from a random phase, until `until`.
void Member::beginEdits(const Options& o, int64_t until) {
  asio::post(io_, [self = shared_from_this(), rate = o.rate, until] {
    self->until_ = until;
    self->period_ = std::chrono::nanoseconds(1'000'000'000 / rate);
    std::uniform_int_distribution<int64_t> phase(0, self->period_.count());
    self->timer_.expires_after(std::chrono::nanoseconds(phase(self->rng_)));
    self->timer_.async_wait([self](beast::error_code ec) {
      if (!ec) self->tick();
    });
  });
}

void Member::tick() {
  if (nowNs() >= until_ || size_t(n_) >= sentAt.size()) return;
  const int64_t n = ++n_;
  std::uniform_int_distribution<int> jewel(1, jewels_);
  std::uniform_real_distribution<float> place(-200.0f, 200.0f);
  char x[32];
  auto end = std::to_chars(x, x + sizeof x, place(rng_)).ptr;
  std::string text = "{\"t\":\"edit\",\"n\":" + std::to_string(n) +
                     ",\"ops\":[{\"op\":\"set\",\"id\":" + std::to_string(jewel(rng_)) +
                     ",\"x\":" + std::string(x, end) + "}]}";
  __atomic_store_n(&sentAt[size_t(n - 1)], nowNs(), __ATOMIC_RELEASE);
  send(std::move(text));
  timer_.expires_at(timer_.expiry() + period_);
  timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->tick();
  });
}

// utime + stime of a process, in seconds.
double cpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string f;
  std::vector<std::string> fields;
  while (rest >> f) fields.push_back(f);
  // After the name: state is field 3 of the file, utime 14 and stime 15.
  if (fields.size() < 13) return 0;
  return double(std::stoll(fields[11]) + std::stoll(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  std::nth_element(v.begin(), v.begin() + long(k), v.end());
  return v[k];
}

int run(const Options& o) {
  // Before the rooms: the members' sockets go before the io_contexts they were made on.
  std::vector<std::unique_ptr<asio::io_context>> ios;
  std::vector<Room> rooms(size_t(o.rooms));
  for (int r = 0; r < o.rooms; ++r) rooms[size_t(r)].code = makeRoom(o, r);
  std::cerr << "room_load: " << o.rooms << " rooms made\n";

  for (int t = 0; t < o.threads; ++t) ios.push_back(std::make_unique<asio::io_context>());
  int index = 0;
  for (auto& room : rooms)
    for (int m = 0; m < o.members; ++m, ++index)
      room.members.push_back(std::make_shared<Member>(*ios[size_t(index % o.threads)], room, index, index % 200));
  for (auto& room : rooms)
    for (auto& m : room.members) m->start(o, room.code);
  std::vector<std::thread> threads;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  for (auto& io : ios) {
    work.push_back(asio::make_work_guard(*io));
    threads.emplace_back([&io] { io->run(); });
  }
  auto all = [&](auto pred) {
    for (auto& room : rooms)
      for (auto& m : room.members)
        if (!pred(*m)) return false;
    return true;
  };
  const auto joinBy = Clock::now() + std::chrono::seconds(30);
  while (!all([](Member& m) { return m.welcomed() || m.failed; }) && Clock::now() < joinBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!all([](Member& m) { return m.welcomed() && !m.failed; })) {
    std::cerr << "room_load: not every member was welcomed\n";
    for (auto& io : ios) io->stop();
    for (auto& t : threads) t.join();
    return 1;
  }
  std::cerr << "room_load: " << index << " members in\n";

  // One long run of edits, measured in repeats of `seconds` after a second of warming up.
  const int64_t start = nowNs();
  const int64_t end = start + int64_t(o.seconds * o.repeats + 2) * 1'000'000'000;
  for (auto& room : rooms)
    for (auto& m : room.members) m->beginEdits(o, end);
  auto sentBetween = [&](int64_t a, int64_t b) {
    int64_t count = 0;
    for (auto& room : rooms)
      for (auto& m : room.members)
        for (int64_t& t : m->sentAt) {
          const int64_t at = __atomic_load_n(&t, __ATOMIC_ACQUIRE);
          count += at >= a && at < b;
        }
    return count;
  };
  auto takeLatencies = [&] {
    std::vector<double> all;
    for (auto& room : rooms)
      for (auto& m : room.members) {
        std::lock_guard lock(m->latencyMutex);
        all.insert(all.end(), m->latencies.begin(), m->latencies.end());
        m->latencies.clear();
      }
    return all;
  };
  std::this_thread::sleep_for(std::chrono::seconds(1));
  takeLatencies();
  int rc = 0;
  for (int rep = 0; rep < o.repeats; ++rep) {
    const int64_t a = nowNs();
    const double cpu0 = cpuSeconds(o.serverPid);
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    const double cpu1 = cpuSeconds(o.serverPid);
    const int64_t b = nowNs();
    std::vector<double> lat = takeLatencies();
    const int64_t edits = sentBetween(a, b);
    const double p50 = percentile(lat, 0.5), p99 = percentile(lat, 0.99);
    const double cpuPerEdit = edits ? (cpu1 - cpu0) / double(edits) * 1e6 : 0;
    std::printf("RESULT %.3f %.3f %.2f %lld %zu\n", p50, p99, cpuPerEdit, static_cast<long long>(edits), lat.size());
    std::fflush(stdout);
  }
  // Every receipt of every edit sent, a second after the last one.
  while (nowNs() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  int64_t sent = sentBetween(start, end + 1), received = 0;
  for (auto& room : rooms)
    for (auto& m : room.members) {
      received += m->receipts;
      if (m->failed) rc = 1;
    }
  std::printf("LOST %lld\n", static_cast<long long>(std::max<int64_t>(0, sent * (o.members - 1) - received)));
  std::fprintf(stderr, "room_load: %lld edits sent, %lld of their %lld receipts came%s\n", static_cast<long long>(sent),
               static_cast<long long>(received), static_cast<long long>(sent * (o.members - 1)),
               rc ? "; some connections failed" : "");
  if (received < sent * (o.members - 1)) rc = 1;
  for (auto& io : ios) io->stop();
  for (auto& t : threads) t.join();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--port") o.port = std::stoi(v);
    else if (k == "--uuid") o.uuid = v;
    else if (k == "--server-pid") o.serverPid = std::stoi(v);
    else if (k == "--rooms") o.rooms = std::stoi(v);
    else if (k == "--members") o.members = std::stoi(v);
    else if (k == "--rate") o.rate = std::stoi(v);
    else if (k == "--jewels") o.jewels = std::stoi(v);
    else if (k == "--seconds") o.seconds = std::stoi(v);
    else if (k == "--repeats") o.repeats = std::stoi(v);
    else if (k == "--threads") o.threads = std::stoi(v);
    else {
      std::cerr << "room_load: unknown option " << k << "\n";
      return 2;
    }
  }
  if (!o.port || o.uuid.empty() || !o.serverPid || o.rooms < 1 || o.members < 2 || o.rate < 1 || o.jewels < 1 ||
      o.threads < 1) {
    std::cerr << "usage: room_load --port P --uuid DEVICE --server-pid PID [--rooms N] [--members N] [--rate N]"
                 " [--jewels N] [--seconds N] [--repeats N] [--threads N]\n";
    return 2;
  }
  try {
    return run(o);
  } catch (const std::exception& e) {
    std::cerr << "room_load: " << e.what() << "\n";
    return 1;
  }
}
