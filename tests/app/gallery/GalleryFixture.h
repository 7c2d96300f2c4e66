/*
 * Runs the gallery and upload screens against an HTTP server living on its own thread inside the
 * test process. A test sets an answer, triggers the request with a screen command, then steps
 * frames until the server has recorded it and the HTTP client is idle. Recorded requests, answers
 * and the hold flag are shared between the server's threads and the test's, under one mutex. The
 * reply builders turn sample records into JSON and sign it with the uuid and check key in force at
 * that moment, so those must be set first.
 */
#pragma once
// The editor screen headless against a scripted loopback data server: each script answers with
// what the test set (a signed success by default), every request is recorded with its form
// fields in the order sent, and an answer can be held back until the test lets it go.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/util_ItemInfo.h"
#include "gallery/obj_networkPanel.h"
#include "gallery/obj_sharePanel.h"
#include "gallery/pref_networkPanel.h"
#include "gallery/util_Net.h"
#include "platform/Text.h"
#include "platform/core/Md5.h"
#include "platform/core/Settings.h"
#include "storage/saveItemInfo.h"
#include "tests/support/AppScreen.h"
#include "tests/support/SampleRecords.h"

namespace gallerytest {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One recorded request. The fields are a list rather than a map, so their order can be checked and
// a repeated key stays visible.
struct Sent {
  std::string script;
  Fields fields;
  // Gives the first match. A missing key yields a marker text, so it can be told from a field that
  // was sent empty.
  std::string value(const std::string& key) const {
    for (auto& [k, v] : fields)
      if (k == key) return v;
    return "<absent>";
  }
};

// Listens from construction to destruction, so url() is usable as soon as the object exists.
// Answers are keyed by the part of the path after /tiara/.
class ScriptedServer {
 public:
  ScriptedServer() {
    server_.Post(R"(/tiara/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(m_);
      Sent s{req.matches[1].str(), {}};
      size_t pos = 0;
      // Splits the form at each ampersand: "a=1&b" gives (a, 1) and then (b, empty). An empty body
      // gives no fields.
      while (pos <= req.body.size() && !req.body.empty()) {
        size_t amp = req.body.find('&', pos);
        if (amp == std::string::npos) amp = req.body.size();
        const std::string pair = req.body.substr(pos, amp - pos);
        const size_t eq = pair.find('=');
        s.fields.emplace_back(httplib::detail::decode_url(pair.substr(0, eq), true),
                              eq == std::string::npos ? "" : httplib::detail::decode_url(pair.substr(eq + 1), true));
        pos = amp + 1;
      }
      // Recorded before the wait below, so a test can see that a request has arrived while its
      // answer is still held back.
      sent_.push_back(s);
      // Picked on arrival: a later answer() call affects later requests, not one already held. The
      // default reply is signed here, with the uuid of this moment.
      const std::string answer = answers_.count(s.script) ? answers_[s.script] : signedReply("");
      // Waiting gives up the mutex, which lets the test call sent(), answer() and release()
      // meanwhile.
      cv_.wait(lock, [this] { return !holding_; });
      res.set_content(answer, "application/json");
    });
    // One request per connection, so no worker sits on an idle connection when the server is
    // stopped.
    server_.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port is known here without any
    // synchronisation.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ScriptedServer() {
    // Must come first: a handler still held in its wait would never finish, and the join below
    // would hang.
    release();
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tiara/"; }

  void answer(const std::string& script, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_);
    answers_[script] = body;
  }
  void hold() {
    std::lock_guard<std::mutex> lock(m_);
    holding_ = true;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m_);
      holding_ = false;
    }
    cv_.notify_all();
  }
  std::vector<Sent> sent() {
    std::lock_guard<std::mutex> lock(m_);
    return sent_;
  }
  std::vector<Sent> sentTo(const std::string& script) {
    std::vector<Sent> out;
    for (auto& s : sent())
      if (s.script == script) out.push_back(s);
    return out;
  }

  // A signed reply with `errorstatus`: `extra` (JSON members, each followed by a comma) then the server's check key.
  static std::string signedReply(const std::string& extra, int64_t time = 1'700'000'100, int errorstatus = 0) {
    // The key hashes the same time that goes out as "sendtime"; changing either one alone makes
    // the signature wrong.
    const std::string key = md5Hex(std::to_string(time) + util_Net::g_uuid + Settings::active().checkKey);
    return "{\"errorstatus\":" + std::to_string(errorstatus) + "," + extra + "\"chkKey\":\"" + key +
           "\",\"sendtime\":" + std::to_string(time) + "}";
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool holding_ = false;
  int port_ = 0;
  std::map<std::string, std::string> answers_;
  std::vector<Sent> sent_;
};

constexpr const char* kList = "app_getDataListTiara.php";
constexpr const char* kGood = "app_updataGoodItemTiara.php";
constexpr const char* kTuuhou = "app_updataTuuhouItemTiara.php";
constexpr const char* kDl = "app_updataDLItemTiara.php";
constexpr const char* kUpload = "app_updataTiaraData.php";

// A gallery design whose values tell its fields apart.
inline saveItemInfo design(int64_t infoNo, int32_t jewels, int32_t goodCnt = 3, int32_t chkGood = 0) {
  return lumitest::galleryRecord(infoNo, jewels, goodCnt, chkGood);
}

// The list reply members for `designs`, as the data server sends them.
inline std::string listMembers(int64_t ttlCnt, const std::vector<saveItemInfo>& designs) {
  // ttlCnt counts the designs over all pages and getCnt those in this reply, so the two may
  // differ: 7 and 6 for the first of two pages.
  std::string s = "\"ttlCnt\":" + std::to_string(ttlCnt) + ",\"getCnt\":" + std::to_string(designs.size()) + ",";
  auto add = [&](const std::string& k, int64_t v) { s += "\"" + k + "\":" + std::to_string(v) + ","; };
  for (size_t i = 0; i < designs.size(); ++i) {
    const saveItemInfo& r = designs[i];
    const std::string n = std::to_string(i);
    add("infoNo" + n, r.infoNo);
    add("baseID" + n, r.baseID);
    add("basecolorType" + n, r.basecolorType);
    add("baseColor1_r" + n, r.baseColor1_r);
    add("baseColor1_g" + n, r.baseColor1_g);
    add("baseColor1_b" + n, r.baseColor1_b);
    add("baseColor2_r" + n, r.baseColor2_r);
    add("baseColor2_g" + n, r.baseColor2_g);
    add("baseColor2_b" + n, r.baseColor2_b);
    add("baseColor3_r" + n, r.baseColor3_r);
    add("baseColor3_g" + n, r.baseColor3_g);
    add("baseColor3_b" + n, r.baseColor3_b);
    add("goodCnt" + n, r.goodCnt);
    add("chkGood" + n, r.chkGood);
    add("dlcnt" + n, r.dlcnt);
    add("jitemCnt" + n, r.jitemCnt);
    // Writes as many jewels as jitemCnt claims, so the array must hold at least that many. A
    // negative count writes none.
    for (int32_t j = 0; j < r.jitemCnt; ++j) {
      const saveJewelInfo& w = r.structJewelArr[size_t(j)];
      // The design's index goes before the field name and the jewel's after it: jewel 1 of design
      // 0 has its posY under "jw0posY1".
      const std::string pre = "jw" + n, post = std::to_string(j);
      add(pre + "itemID" + post, w.itemID);
      add(pre + "itemColortype" + post, w.itemColortype);
      add(pre + "scale" + post, w.scale);
      add(pre + "rotate" + post, w.rotate);
      add(pre + "posX" + post, w.posX);
      add(pre + "posY" + post, w.posY);
      add(pre + "itemColor1_r" + post, w.itemColor1_r);
      add(pre + "itemColor1_g" + post, w.itemColor1_g);
      add(pre + "itemColor1_b" + post, w.itemColor1_b);
      add(pre + "itemColor2_r" + post, w.itemColor2_r);
      add(pre + "itemColor2_g" + post, w.itemColor2_g);
      add(pre + "itemColor2_b" + post, w.itemColor2_b);
    }
  }
  return s;
}

inline std::vector<saveItemInfo> designs(int n, int64_t firstInfoNo = 1) {
  std::vector<saveItemInfo> out;
  // The infoNo values are consecutive and the jewel counts cycle 0, 1, 2, so neighbouring designs
  // differ in both.
  for (int i = 0; i < n; ++i) out.push_back(design(firstInfoNo + i, i % 3));
  return out;
}

// The model's base for the upload tests: a channel of 1, one of 0, a half, and 0.009, which
// truncates to 899 (rounding would give 900).
inline void setUploadBase() {
  util_ItemInfo::g_baseID = 10002;
  util_ItemInfo::g_basecolorType = 3;
  util_ItemInfo::g_baseColor1 = {1.0f, 0.0f, 0.5f, 1};
  util_ItemInfo::g_baseColor2 = {0.009f, 0.25f, 0.75f, 1};
  util_ItemInfo::g_baseColor3 = {0.1f, 0.2f, 0.3f, 1};
}

class GalleryTest : public lumitest::AppScreen {
 protected:
  static constexpr int64_t kNow = 1'700'000'000;
  GalleryTest() : AppScreen({.clock = kNow}) {}

  void SetUp() override {
    AppScreen::SetUp();
    // Set after the base set-up, so nothing it does can overwrite these values.
    Settings::active().serverUrl = server.url();
    // The gallery and upload buttons refuse an empty id or another server version before sending
    // anything, so both must be valid here.
    util_Net::g_uuid = "0123456789abcdef0123456789abcdef";
    util_Net::DATA_versionChk_server = "var.1";
  }

  obj_networkPanel& gallery() { return component<obj_networkPanel>(); }
  obj_sharePanel& upload() { return component<obj_sharePanel>(); }
  pref_networkPanel& entry(int i) { return *obj("m_pref_networkPanel" + std::to_string(i)).get<pref_networkPanel>(); }
  std::string text(const std::string& name) { return obj(name).get<Text>()->text(); }
  std::string message() { return visible("m_obj_msgPanel") ? text("m_obj_msgPanel/m_expText") : "<closed>"; }

  // Steps frames until `done` holds: a request to the loopback server takes a few frames.
  void until(const std::function<bool()>& done, const char* what) {
    // The first hundred or so frames run at full speed. After that each one sleeps a millisecond,
    // giving the server thread nearly three seconds of real time before the test fails.
    for (int i = 0; i < 3000 && !done(); ++i) {
      step();
      if (i > 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(done()) << "never happened: " << what;
  }
  // Waits until `count` requests went to `script` and every answer is in.
  void answered(const std::string& script, size_t count) {
    // The count covers the whole test, not just new requests. It is not enough alone, because a
    // request is recorded before its answer is sent; the client must be idle too.
    until([&] { return server.sentTo(script).size() >= count && !engine().http().busy(); }, script.c_str());
    step(2);
  }
  // Opens the gallery on a page answered with `ttlCnt` and `page`.
  void openWith(int64_t ttlCnt, const std::vector<saveItemInfo>& page) {
    // Set before opening, since the server picks the answer when the request arrives. It stays in
    // force for later list requests until replaced.
    server.answer(kList, ScriptedServer::signedReply(listMembers(ttlCnt, page)));
    // Counted before the command, because the request may reach the server while the command still
    // runs.
    const size_t before = server.sentTo(kList).size();
    run("call go_Main.onNetwork\n");
    answered(kList, before + 1);
  }

  // A member of the derived class, so it is running before SetUp asks for its address and is
  // stopped before the screen's base class is destroyed.
  ScriptedServer server;
};

}  // namespace gallerytest
