// Guards the moderation console, on both backends, against: a wrong password let in or not
// counted; a locked account let in with the right password, or an unlock that does not lift it;
// a session cookie without Secure, HttpOnly or SameSite=Strict; a form posted without its
// session's form token, or with another session's, changing anything; a session that outlives
// its idle time-out; markup in a reason reaching the page unescaped; an action missing from the
// audit log; a device's uploads still accepted after it was blocked; the console answering an
// address outside consoleFrom.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "server/operations/AdminCommands.h"
#include "tests/server/ServerHarness.h"

namespace {

// The password start() gives "ada". The sign-in test also sends it with an unknown name, so that
// only the name is wrong there.
constexpr const char* kPassword = "correct horse battery";

// Each test gets its own server with one operator, "ada". Actions go through HTTP as a browser
// would send them, while their effects are mostly read straight from the server's store, so a page
// that merely claims success does not pass.
class ConsoleTest : public testing::TestWithParam<Backend> {
 protected:
  // Kept apart from SetUp so that a test can start the server again with another configuration. A
  // failed ASSERT here returns from start() only, not from the test that called it.
  void start(ServerConfig config = ServerHarness::defaultConfig()) {
    server = std::make_unique<ServerHarness>(GetParam(), std::move(config));
    ASSERT_TRUE(server->ok()) << server->error();
    std::ostringstream out;
    AdminCommands admin(server->store(), out);
    ASSERT_TRUE(admin.addOperator("ada", kPassword));
  }
  void SetUp() override { start(); }

  // Every call gives a fresh client that holds no cookies, so a request carries just the cookies a
  // test hands it. Redirects are not followed: the 303 and the Set-Cookie beside it must stay
  // visible.
  httplib::Client client() {
    httplib::Client c("127.0.0.1", server->port());
    c.set_follow_location(false);
    return c;
  }
  // The value a reply's Set-Cookie gives `name`, and the whole header in `line`.
  static std::string cookieValue(const httplib::Result& r, const std::string& name, std::string* line = nullptr) {
    // A reply may carry several Set-Cookie headers, so they are tried one by one. `r` must hold a
    // reply; it is not checked here.
    for (size_t i = 0; i < r->get_header_value_count("Set-Cookie"); ++i) {
      std::string h = r->get_header_value("Set-Cookie", i);
      // The "=" is part of the match, so a cookie whose name merely begins with `name` is passed
      // over.
      if (h.rfind(name + "=", 0) == 0) {
        if (line) *line = h;
        // For "ab=xyz; Path=/" and the name "ab", the ';' is at 6, so 6 - 2 - 1 = 3 characters are
        // taken from position 3: "xyz". Without a ';' the count is huge and substr stops at the
        // end of the header.
        return h.substr(name.size() + 1, h.find(';') - name.size() - 1);
      }
    }
    return "";
  }
  // Takes the first token of exactly 64 lowercase hex digits; a page without one gives an empty
  // string.
  static std::string formToken(const std::string& page) {
    std::smatch m;
    std::regex re("name=\"form\" value=\"([0-9a-f]{64})\"");
    return std::regex_search(page, m, re) ? m[1].str() : "";
  }

  // A session's cookie and the form token that goes with it. Both stay empty when the sign-in was
  // refused.
  struct Session {
    std::string cookie, form;
  };
  // Signs in as `name`; the reply's status in `status`.
  Session signIn(const std::string& name, const std::string& password, int* status = nullptr) {
    // Signing in takes two requests: the page gives a sign-in cookie and a form token, and the
    // post must bring both back.
    auto c = client();
    auto page = c.Get("/admin");
    EXPECT_TRUE(page);
    const std::string signInCookie = cookieValue(page, Console::kSignInCookie);
    auto r = c.Post("/admin/signin", {{"Cookie", std::string(Console::kSignInCookie) + "=" + signInCookie}},
                    formEncode({{"form", formToken(page->body)}, {"name", name}, {"password", password}}),
                    "application/x-www-form-urlencoded");
    EXPECT_TRUE(r);
    if (status) *status = r->status;
    Session s;
    s.cookie = cookieValue(r, Console::kCookie);
    // The session has a form token of its own, so it is read from a page fetched with the new
    // cookie, not from the sign-in form.
    if (!s.cookie.empty()) s.form = formToken(get(s, "/admin")->body);
    return s;
  }
  httplib::Result get(const Session& s, const std::string& path) {
    return client().Get(path, {{"Cookie", std::string(Console::kCookie) + "=" + s.cookie}});
  }
  httplib::Result post(const Session& s, const std::string& path, const Fields& fields) {
    return client().Post(path, {{"Cookie", std::string(Console::kCookie) + "=" + s.cookie}}, formEncode(fields),
                         "application/x-www-form-urlencoded");
  }
  // Uploads as the app does, then takes the newest listed design as the one just made; 0 if
  // nothing is listed. A reply without errorstatus reads as -1 and fails the check.
  int64_t design(const std::string& uuid, int salt = 0) {
    auto r = server->signedPost("app_updataTiaraData.php", uuid, server->designFields(2, salt));
    EXPECT_EQ(r.json.value("errorstatus", -1), 0) << r.json.dump();
    auto page = server->store().list(Store::Sort::kNewest, 0, 1, 0);
    return page && !page->designs.empty() ? page->designs.front().infoNo : 0;
  }
  // False both when the store reports an error and when it finds no listed design of that number.
  bool listed(int64_t infoNo) {
    auto found = server->store().findListed(infoNo);
    return found && found.value().has_value();
  }
  // The device must already be registered: neither the store's result nor the optional inside it
  // is checked.
  int64_t accountOf(const std::string& uuid) { return (*server->store().findDevice(uuid).value()).accountId; }

  std::unique_ptr<ServerHarness> server;
};

TEST_P(ConsoleTest, SignInCountsRefusalsAndGivesAStrictCookie) {
  int status = 0;
  EXPECT_TRUE(signIn("ada", "wrong password!", &status).cookie.empty());
  EXPECT_EQ(status, 401);
  // Exactly one: the fixture is new, so this is the first wrong password for "ada".
  EXPECT_EQ(server->store().findOperator("ada").value()->failures, 1);
  EXPECT_TRUE(signIn("nobody", kPassword, &status).cookie.empty());
  EXPECT_EQ(status, 401);

  // Posted by hand because signIn() keeps only the cookie's value, and the attributes are checked
  // on the whole header.
  auto c = client();
  auto page = c.Get("/admin");
  auto r = c.Post("/admin/signin",
                  {{"Cookie", std::string(Console::kSignInCookie) + "=" + cookieValue(page, Console::kSignInCookie)}},
                  formEncode({{"form", formToken(page->body)}, {"name", "ada"}, {"password", kPassword}}),
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  std::string line;
  ASSERT_EQ(cookieValue(r, Console::kCookie, &line).size(), 64u);
  for (const char* attribute : {"; HttpOnly", "; Secure", "; SameSite=Strict", "; Path=/admin"})
    EXPECT_NE(line.find(attribute), std::string::npos) << line << " lacks " << attribute;
  // The good sign-in sets the count back from 1 to 0.
  EXPECT_EQ(server->store().findOperator("ada").value()->failures, 0);
  // The sign-in form's own token is needed too: a post from elsewhere signs nobody in.
  auto forged = c.Post("/admin/signin", formEncode({{"name", "ada"}, {"password", kPassword}}),
                       "application/x-www-form-urlencoded");
  // The name and password are right, so 403 here, unlike the 401 above, comes from the missing
  // form token.
  EXPECT_EQ(forged->status, 403);
}

TEST_P(ConsoleTest, LockOutAfterTheLimitUntilUnlocked) {
  // Read from the configuration, so the test follows the setting. Exactly that many wrong
  // passwords are sent, so the last one must set the lock.
  const int64_t limit = server->config().consoleLockAfter;
  for (int64_t i = 0; i < limit; ++i) signIn("ada", "not the password");
  EXPECT_TRUE(server->store().findOperator("ada").value()->locked);
  int status = 0;
  EXPECT_TRUE(signIn("ada", kPassword, &status).cookie.empty()) << "a locked account signed in";
  // A locked account answers 403, where a wrong password gets 401.
  EXPECT_EQ(status, 403);
  std::ostringstream out;
  ASSERT_TRUE(AdminCommands(server->store(), out).unlockOperator("ada"));
  EXPECT_FALSE(signIn("ada", kPassword).cookie.empty());
}

TEST_P(ConsoleTest, FormsNeedTheirOwnSessionsToken) {
  const std::string uuid = server->newDevice();
  const int64_t infoNo = design(uuid);
  Session ada = signIn("ada", kPassword);
  std::ostringstream out;
  ASSERT_TRUE(AdminCommands(server->store(), out).addOperator("bob", "another long password"));
  Session bob = signIn("bob", "another long password");
  ASSERT_FALSE(ada.form.empty());
  // With empty or equal tokens, the post with bob's token below would prove nothing.
  ASSERT_NE(ada.form, bob.form);
  const std::string hide = "/admin/design/" + std::to_string(infoNo) + "/hide";
  // Three refusals: no token, a valid token of another session, and the right token without a
  // session cookie.
  EXPECT_EQ(post(ada, hide, {{"reason", "spam"}})->status, 403);
  EXPECT_EQ(post(ada, hide, {{"form", bob.form}, {"reason", "spam"}})->status, 403);
  EXPECT_EQ(post(Session{"", ada.form}, hide, {{"form", ada.form}, {"reason", "spam"}})->status, 403);
  // Must come before the valid post, which does hide the design.
  EXPECT_TRUE(listed(infoNo)) << "a refused form changed the design";
  EXPECT_EQ(post(ada, hide, {{"form", ada.form}, {"reason", "spam"}})->status, 303);
  EXPECT_FALSE(listed(infoNo));
}

TEST_P(ConsoleTest, EveryActionIsAuditedAndShownEscaped) {
  const std::string uuid = server->newDevice();
  const int64_t first = design(uuid);
  Session s = signIn("ada", kPassword);
  // Holds each of <, >, & and the double quote, so the page check below covers the escaping of all
  // four.
  const std::string markup = "<script>alert(1)</script> & \"quotes\"";
  const std::string d = "/admin/design/" + std::to_string(first),
                    v = "/admin/device/" + std::to_string(accountOf(uuid));
  struct Step {
    std::string path, action;
  };
  // Delete comes last because the other design steps need the design to exist. Each restore or
  // unblock follows the action it undoes.
  const Step steps[] = {{d + "/hide", "design hide"},    {d + "/restore", "design restore"},
                        {v + "/hide", "device hide"},    {v + "/restore", "device restore"},
                        {v + "/block", "device block"},  {v + "/unblock", "device unblock"},
                        {d + "/delete", "design delete"}};
  for (const Step& step : steps)
    EXPECT_EQ(post(s, step.path, {{"form", s.form}, {"reason", markup}})->status, 303) << step.path;
  // Two spaces count as no reason.
  EXPECT_EQ(post(s, d + "/hide", {{"form", s.form}, {"reason", "  "}})->status, 400) << "an action without a reason";

  auto log = server->store().auditLog(100);
  ASSERT_TRUE(log) << log.error();
  for (const Step& step : steps) {
    const bool found = std::any_of(log->begin(), log->end(), [&](const Store::AuditEntry& e) {
      // The action is compared by its beginning, so an entry may add more after it. The reason
      // must match exactly: the store keeps it as typed, and escaping belongs to the page.
      return e.action.rfind(step.action, 0) == 0 && e.operatorName == "ada" && e.reason == markup;
    });
    EXPECT_TRUE(found) << step.action << " is not in the audit log";
  }
  auto page = get(s, "/admin/audit");
  ASSERT_EQ(page->status, 200);
  EXPECT_EQ(page->body.find("<script>alert"), std::string::npos);
  // The check above would also pass on a page that left the reason out; this one needs it there,
  // escaped.
  EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quotes&quot;"), std::string::npos);
}

TEST_P(ConsoleTest, QueueShowsReportedDesignsAndTheirPictures) {
  const std::string owner = server->newDevice();
  const int64_t infoNo = design(owner);
  // The report comes from a second device. INT64_MAX is a cut-off that every device meets, even
  // one registered just now.
  auto reported = server->store().report(accountOf(server->newDevice()), infoNo, 100, INT64_MAX);
  ASSERT_TRUE(reported && reported.value() == Store::Action::kCounted);
  // Hidden as well as reported, so the queue must also show designs that the gallery no longer
  // lists.
  ASSERT_TRUE(server->store().setHidden(infoNo, true).value());
  Session s = signIn("ada", kPassword);
  auto queue = get(s, "/admin");
  ASSERT_EQ(queue->status, 200);
  // The closing quote keeps design 1 from being found in a link to design 12.
  EXPECT_NE(queue->body.find("/admin/design/" + std::to_string(infoNo) + "\""), std::string::npos);
  auto page = get(s, "/admin/design/" + std::to_string(infoNo));
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("hidden"), std::string::npos);
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
}

TEST_P(ConsoleTest, ABlockedDeviceCannotUploadUntilAllowed) {
  const std::string uuid = server->newDevice();
  design(uuid);
  Session s = signIn("ada", kPassword);
  const std::string v = "/admin/device/" + std::to_string(accountOf(uuid));
  ASSERT_EQ(post(s, v + "/block", {{"form", s.form}, {"reason", "floods the gallery"}})->status, 303);
  // Moves the server's clock past the upload interval, so the refusal below cannot come from
  // uploading too soon.
  server->advance(server->config().uploadIntervalSeconds + 1);
  auto refused = server->signedPost("app_updataTiaraData.php", uuid, server->designFields(2, 7));
  // The default is 0 here, so a reply without errorstatus fails this check too.
  EXPECT_NE(refused.json.value("errorstatus", 0), 0) << "a blocked device uploaded";
  s = signIn("ada", kPassword);  // the wait outlasted the session's idle time-out
  ASSERT_EQ(post(s, v + "/unblock", {{"form", s.form}, {"reason", "appeal granted"}})->status, 303);
  // The clock is not moved again, so the refused upload must not have started a new interval.
  auto accepted = server->signedPost("app_updataTiaraData.php", uuid, server->designFields(2, 8));
  EXPECT_EQ(accepted.json.value("errorstatus", -1), 0) << accepted.json.dump();
}

TEST_P(ConsoleTest, ASessionEndsWhenIdleOrSignedOut) {
  Session s = signIn("ada", kPassword);
  // Shows that the session works before the wait, so the sign-in page afterwards is due to the
  // time-out.
  EXPECT_NE(get(s, "/admin/audit")->body.find("Audit log"), std::string::npos);
  server->advance(server->config().consoleIdleSeconds + 1);
  EXPECT_NE(get(s, "/admin/audit")->body.find("Sign in"), std::string::npos) << "an idle session was kept";
  Session t = signIn("ada", kPassword);
  EXPECT_EQ(post(t, "/admin/signout", {{"form", t.form}})->status, 303);
  // Sends the old cookie again, so the session must have ended on the server and not just in the
  // browser.
  EXPECT_NE(get(t, "/admin")->body.find("Sign in"), std::string::npos) << "a signed-out session was kept";
}

TEST_P(ConsoleTest, OtherAddressesFindNothing) {
  ServerConfig config = ServerHarness::defaultConfig();
  config.consoleFrom = {"192.0.2.1"};
  // Ends the server from SetUp first; otherwise start() would build the new one while the old one
  // still ran.
  server = nullptr;
  start(config);
  auto r = client().Get("/admin");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body.find("Sign in"), std::string::npos);
  // The post has no form token either, yet it gets 404 and not 403, so the reply does not show
  // that a console exists.
  EXPECT_EQ(client().Post("/admin/signin", "", "application/x-www-form-urlencoded")->status, 404);
}

// Runs every test above once on each backend.
INSTANTIATE_TEST_SUITE_P(Backends, ConsoleTest, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);

}  // namespace
