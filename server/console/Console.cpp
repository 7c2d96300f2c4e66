/*
 * Serves the moderation pages under /admin: a queue of reported designs, a page per design and per
 * device, an audit log, and the forms that act on them. install() sends requests to get() and
 * post(), which first check the client's address and then the session its cookie names. A GET
 * without a session gets the sign-in page; a POST has to carry the session's form token before
 * act() changes anything. signIn() creates the session, which the store keeps under the token's
 * hash, and a change made by act() is followed by an audit entry.
 */
#include "server/console/Console.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "server/base/Passwords.h"
#include "server/pages/DesignPictures.h"
#include "server/pages/HtmlWriter.h"
#include "server/protocol/DesignPath.h"
#include "server/protocol/FormBody.h"

// A signed-in request: the stored session and the hash it is filed under, which signing out needs
// to remove the row.
struct Console::Visit {
  std::string tokenHash;
  Store::Session session;
};

namespace {
constexpr const char* kStyle =
    "*{box-sizing:border-box}body{margin:0;font:15px/1.45 system-ui,'DejaVu Sans',sans-serif;color:#2b1f3a;"
    "background:#f7f3ee}header{background:#3b2954;color:#fff;padding:10px 18px;display:flex;gap:18px;"
    "align-items:center;flex-wrap:wrap}header a{color:#fff;font-weight:700}header form{margin-left:auto}"
    "main{max-width:1100px;margin:0 auto;padding:16px}h1{font-size:1.4rem;margin:8px 0 14px}"
    "table{border-collapse:collapse;width:100%;background:#fff}th,td{border:1px solid #d9cde6;padding:6px 8px;"
    "text-align:left;vertical-align:middle}th{background:#ede0f7}img.thumb{width:120px;height:88px;"
    "object-fit:contain;background:#fff}img.big{width:100%;max-width:600px;background:#fff;border:1px solid "
    "#d9cde6}form.act{display:flex;gap:8px;align-items:center;flex-wrap:wrap;margin:8px 0}input[type=text],"
    "input[type=password]{padding:6px 8px;border:1px solid #7d4080;border-radius:6px;min-width:220px}"
    "button{padding:6px 14px;border-radius:6px;border:2px solid #5a2d66;background:#5a2d66;color:#fff;"
    "font-weight:700;cursor:pointer}.note{padding:8px 12px;border-radius:6px;background:#fff4d6;"
    "border:1px solid #c9a24a}.hidden{color:#8a1f3d;font-weight:700}";

constexpr int kAuditShown = 200;

// UTC whatever the server's zone: 86400 gives "1970-01-02 00:00:00 UTC", 23 characters that fit
// the buffer with their terminator. Zero or less counts as no time and gives "-".
std::string isoTime(int64_t t) {
  if (t <= 0) return "-";
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

// The value of one cookie of the request, "" when absent.
std::string cookie(const HttpRequest& req, std::string_view name) {
  const std::string all = req.header("Cookie");
  std::string_view rest = all;
  while (!rest.empty()) {
    size_t end = rest.find(';');
    std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    size_t eq = pair.find('=');
    // Only the first "=" splits: "a=1; b=x=y" asked for b gives "x=y". When a name is repeated,
    // the first one wins.
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
  }
  return "";
}

// Cookies are set and dropped through here, so the path agrees and a browser replaces the old one;
// a maxAge of 0 makes it discard the cookie. HttpOnly keeps the value from scripts, Secure off
// plain HTTP, and SameSite=Strict off requests that other sites start.
std::string setCookie(std::string_view name, std::string_view value, int64_t maxAge) {
  return std::string(name) + "=" + std::string(value) + "; Path=/admin; Max-Age=" + std::to_string(maxAge) +
         "; HttpOnly; Secure; SameSite=Strict";
}

// The policy starts from nothing and admits what the pages use: pictures from this server, the
// inline style, and forms posted back here. A script, or a picture from elsewhere, would not load
// until the policy names it.
HttpReply html(int status, std::string body) {
  HttpReply r = HttpReply::text(status, std::move(body), "text/html; charset=utf-8");
  r.headers.emplace_back("Cache-Control", "no-store");
  r.headers.emplace_back("Content-Security-Policy",
                         "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; form-action 'self'; "
                         "frame-ancestors 'none'; base-uri 'none'");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return r;
}

// 303 makes the browser fetch `to` with GET after a POST, so reloading the page it lands on does
// not send the form again.
HttpReply redirect(const std::string& to) {
  HttpReply r = html(303, "");
  r.headers.emplace_back("Location", to);
  return r;
}

// The page around a body; `visit` adds the header with its sign-out form.
std::string page(std::string_view title, const std::string& formToken, const std::string& who,
                 const std::function<void(HtmlWriter&)>& body) {
  std::string out;
  // raw() is given only this file's own literals; names, messages and tokens go through text().
  // Keep that split when adding to a page.
  HtmlWriter w(out);
  w.raw(
       "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><meta name=\"robots\" "
       "content=\"noindex\"><title>")
      .text(title)
      .raw(" · Lumitrove console</title><style>")
      .raw(kStyle)
      .raw("</style></head><body><header><strong>Lumitrove console</strong>");
  if (!who.empty()) {
    w.raw(
         "<a href=\"/admin\">Reported</a><a href=\"/admin/audit\">Audit log</a>"
         "<form method=\"post\" action=\"/admin/signout\"><input type=\"hidden\" name=\"form\" value=\"")
        .text(formToken)
        .raw("\"><span>")
        .text(who)
        .raw("</span> <button type=\"submit\">Sign out</button></form>");
  }
  w.raw("</header><main>");
  // Runs before page() returns, so callers may let their lambdas capture locals by reference.
  body(w);
  w.raw("</main></body></html>");
  return out;
}

// Writes four cells in the order of designTable()'s headings from Likes to State, so a column
// added in one needs its match in the other. Three reports since the restore out of seven show as
// "3 (7 in all)".
void countsCells(HtmlWriter& w, const Store::Reported& d) {
  w.raw("<td>").number(d.likes).raw("</td><td>").number(d.downloads).raw("</td><td>").number(d.reportsSinceRestore);
  w.raw(" (").number(d.reports).raw(" in all)</td><td>");
  if (d.hidden) w.raw("<span class=\"hidden\">hidden</span>");
  else w.raw("listed");
  w.raw("</td>");
}

void designTable(HtmlWriter& w, const std::vector<Store::Reported>& designs) {
  w.raw(
      "<table><thead><tr><th>Picture</th><th>Design</th><th>Device</th><th>Likes</th><th>Downloads</th>"
      "<th>Reports since restore</th><th>State</th><th>Posted</th></tr></thead><tbody>");
  for (const auto& d : designs) {
    w.raw("<tr><td><a href=\"/admin/design/").number(d.infoNo).raw("\"><img class=\"thumb\" loading=\"lazy\" alt=\"");
    w.raw("Design ").number(d.infoNo).raw("\" src=\"/admin/design/").number(d.infoNo).raw(".svg\"></a></td>");
    w.raw("<td><a href=\"/admin/design/").number(d.infoNo).raw("\">#").number(d.infoNo).raw("</a></td>");
    w.raw("<td><a href=\"/admin/device/").number(d.account).raw("\">device ").number(d.account).raw("</a></td>");
    countsCells(w, d);
    w.raw("<td>").text(isoTime(d.createdAt)).raw("</td></tr>");
  }
  w.raw("</tbody></table>");
}

// A form that posts one action with a reason.
void actionForm(HtmlWriter& w, const std::string& formToken, const std::string& action, std::string_view label) {
  w.raw("<form class=\"act\" method=\"post\" action=\"").text(action).raw("\">");
  w.raw("<input type=\"hidden\" name=\"form\" value=\"").text(formToken).raw("\">");
  // The browser's limits only help the person typing; act() checks the reason again, as a request
  // need not come from this form.
  w.raw("<label>Reason <input type=\"text\" name=\"reason\" required maxlength=\"500\"></label>");
  w.raw("<button type=\"submit\">").text(label).raw("</button></form>");
}

// "/admin/design/12/hide" → {"design", 12, "hide"}.
struct Target {
  std::string kind;
  int64_t id = 0;
  // Empty when the path names a page, as in "/admin/device/7"; get() serves just those and act()
  // refuses them.
  std::string verb;
};
std::optional<Target> target(std::string_view path) {
  constexpr std::string_view kRoot = "/admin/";
  if (path.substr(0, kRoot.size()) != kRoot) return std::nullopt;
  path.remove_prefix(kRoot.size());
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    // Without a slash, substr() takes all that is left. A slash at the end adds no part, so
    // "/admin/design/12/" reads as "/admin/design/12".
    size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  // The slash is put back so that the number goes through the same parser as the picture addresses
  // in get().
  auto id = DesignPath::parse("/" + std::string(parts[1]), "/", "");
  if (!id) return std::nullopt;
  return Target{std::string(parts[0]), *id, parts.size() == 3 ? std::string(parts[2]) : ""};
}
}  // namespace

// The sign-in limit gets the figure per minute and the same figure over 60, a rate per second: the
// default of 10 allows a burst of 10, then one about every 6 seconds.
Console::Console(const ServerConfig& config, Store& store, Clock clock)
    : config_(config),
      store_(store),
      clock_(std::move(clock)),
      signIns_(config.consoleSignInsPerMinute, static_cast<double>(config.consoleSignInsPerMinute) / 60.0) {}

// The handlers capture `this`, so the console has to live as long as `http` may call them.
// "/admin" is an exact route and "/admin/" a prefix, which leaves a path like "/administer" to
// others.
void Console::install(HttpServer& http) {
  for (const char* path : {"/admin", "/admin/"}) {
    auto get = [this](const HttpRequest& req) { return this->get(req); };
    auto post = [this](const HttpRequest& req) { return this->post(req); };
    if (std::string_view(path) == "/admin") {
      http.route("GET", path, get);
      http.route("POST", path, post);
    } else {
      http.routePrefix("GET", path, get);
      http.routePrefix("POST", path, post);
    }
  }
}

// Text is compared with text, which works because the settings keep addresses in the form clients
// are named by. An empty list lets nobody in.
bool Console::reachable(const HttpRequest& req) const {
  return std::find(config_.consoleFrom.begin(), config_.consoleFrom.end(), req.client) != config_.consoleFrom.end();
}

// Gives nullopt when the cookie is absent, unknown or expired, or when the store fails; callers do
// not learn which. It also writes: a live session's last-seen time moves forward, and an expired
// row is removed.
std::optional<Console::Visit> Console::session(const HttpRequest& req) {
  const std::string token = cookie(req, kCookie);
  if (token.size() != 64) return std::nullopt;
  Visit v{passwords::tokenHash(token), {}};
  auto found = store_.findSession(v.tokenHash);
  if (!found || !found.value()) return std::nullopt;
  v.session = std::move(*found.value());
  const int64_t now = clock_();
  // Idle time counts from the last request, the absolute limit from sign-in, which activity does
  // not extend. With 1800 idle seconds a request after exactly 1800 still passes; after 1801 it
  // does not.
  if (now - v.session.lastSeenAt > config_.consoleIdleSeconds ||
      now - v.session.createdAt > config_.consoleSessionSeconds) {
    (void)store_.removeSession(v.tokenHash);  // an expired row is removed again on its next use
    return std::nullopt;
  }
  if (v.session.lastSeenAt != now) (void)store_.touchSession(v.tokenHash, now);  // best effort: it only extends
  return v;
}

// No session exists yet to hold a form token, so a fresh one goes out twice, in a hidden field and
// in a cookie, and signIn() wants both back equal. The cookie lasts an hour; after that the form
// is answered as expired.
HttpReply Console::signInPage(const std::string& message, int status) {
  const std::string formToken = passwords::randomToken();
  HttpReply r = html(
      status, page("Sign in", "", "", [&](HtmlWriter& w) {
        w.raw("<h1>Sign in</h1>");
        if (!message.empty()) w.raw("<p class=\"note\" role=\"alert\">").text(message).raw("</p>");
        w.raw("<form method=\"post\" action=\"/admin/signin\"><input type=\"hidden\" name=\"form\" value=\"")
            .text(formToken)
            .raw(
                "\"><p><label>Name<br><input type=\"text\" name=\"name\" autocomplete=\"username\" "
                "required></label></p>"
                "<p><label>Password<br><input type=\"password\" name=\"password\" autocomplete=\"current-password\" "
                "required></label></p><p><button type=\"submit\">Sign in</button></p></form>");
      }));
  r.headers.emplace_back("Set-Cookie", setCookie(kSignInCookie, formToken, 3600));
  return r;
}

HttpReply Console::get(const HttpRequest& req) {
  // Comes before all else, with an empty body, so that the answer does not show that a console is
  // here.
  if (!reachable(req)) return HttpReply::text(404, "", "text/plain");
  auto visit = session(req);
  if (!visit) return signInPage("", 200);
  if (req.path == "/admin" || req.path == "/admin/") return queuePage(*visit);
  if (req.path == "/admin/audit") return auditPage(*visit);
  if (auto infoNo = DesignPath::parse(req.path, "/admin/design/", ".svg")) return picture(*infoNo);
  // A path with a verb falls through to the 404: actions change data and run by POST alone.
  if (auto t = target(req.path); t && t->verb.empty()) {
    if (t->kind == "design") return designPage(*visit, t->id);
    if (t->kind == "device") return devicePage(*visit, t->id);
  }
  return html(404, page("Not found", visit->session.formToken, visit->session.operatorName,
                        [](HtmlWriter& w) { w.raw("<h1>Not found</h1>"); }));
}

HttpReply Console::post(const HttpRequest& req) {
  if (!reachable(req)) return HttpReply::text(404, "", "text/plain");
  // Ahead of the session check, since signing in is how a session begins; signIn() checks its own
  // form token.
  if (req.path == "/admin/signin") return signIn(req);
  auto visit = session(req);
  const FormBody form = FormBody::parse(req.body);
  const std::string* formToken = form.text("form");
  // A browser attaches the cookie by itself, so the cookie alone does not show that the form came
  // from a page of this session; the token does. `visit` and `formToken` are tested before they
  // are dereferenced.
  if (!visit || !formToken || !passwords::sameToken(*formToken, visit->session.formToken))
    return html(403, page("Refused", "", "", [](HtmlWriter& w) {
                  w.raw(
                      "<h1>Refused</h1><p>This form is not from your current session; nothing was changed. "
                      "<a href=\"/admin\">Go to the console</a>.</p>");
                }));
  if (req.path == "/admin/signout") {
    (void)store_.removeSession(visit->tokenHash);
    (void)store_.audit({clock_(), visit->session.operatorName, "sign out", 0, 0, ""});
    HttpReply r = redirect("/admin");
    r.headers.emplace_back("Set-Cookie", setCookie(kCookie, "", 0));
    return r;
  }
  return act(req, *visit);
}

HttpReply Console::signIn(const HttpRequest& req) {
  const int64_t now = clock_();
  // take() returns 0 to admit, else the seconds to wait. It runs before the form and the password
  // are looked at, because a password check costs tens of milliseconds and 64 MiB.
  if (int64_t wait = signIns_.take(req.client, now)) {
    HttpReply r = signInPage("Too many sign-ins from this address. Try again in " + std::to_string(wait) + " s.", 429);
    r.headers.emplace_back("Retry-After", std::to_string(wait));
    return r;
  }
  const FormBody form = FormBody::parse(req.body);
  const std::string* formToken = form.text("form");
  const std::string* name = form.text("name");
  const std::string* password = form.text("password");
  // A missing cookie reads as "", which sameToken() does not accept, so it cannot pair with an
  // empty field.
  if (!formToken || !passwords::sameToken(*formToken, cookie(req, kSignInCookie)) || !name || !password)
    return signInPage("The sign-in form had expired. Please sign in again.", 403);
  auto op = store_.findOperator(*name);
  if (!op) return signInPage("The console cannot reach its database. Try again soon.", 503);
  const bool known = op.value().has_value();
  // An unknown name is checked with an empty hash, which costs a full verification and cannot
  // match. So after a match, op.value() is known to hold an operator.
  const bool match = passwords::verify(known ? op.value()->passwordHash : std::string(), *password);
  if (!match) {
    // Refusals are counted and logged for existing accounts only, so made-up names do not fill the
    // audit log.
    if (known) {
      (void)store_.operatorRefused(*name, config_.consoleLockAfter);
      (void)store_.audit({now, *name, "sign-in refused", 0, 0, "from " + req.client});
    }
    // The same words for an unknown name and a wrong password, so the reply does not tell which
    // names exist.
    return signInPage("Wrong name or password.", 401);
  }
  // Tested after the password, so only someone who knows it learns that the account is locked.
  if (op.value()->locked)
    return signInPage(
        "This account is locked after too many refused sign-ins. An operator on the server can "
        "unlock it with: lumitrove-server admin user unlock NAME",
        403);
  (void)store_.operatorAdmitted(*name, false);
  // The token itself goes into the cookie and the store gets its hash, so a stored row cannot be
  // used as a cookie. The session's other token is separate, as the pages carry it in their
  // markup.
  const std::string token = passwords::randomToken();
  Store::Session s{*name, passwords::randomToken(), now, now};
  if (!store_.putSession(passwords::tokenHash(token), s))
    return signInPage("The console cannot reach its database. Try again soon.", 503);
  (void)store_.audit({now, *name, "sign in", 0, 0, "from " + req.client});
  HttpReply r = redirect("/admin");
  r.headers.emplace_back("Set-Cookie", setCookie(kCookie, token, config_.consoleSessionSeconds));
  r.headers.emplace_back("Set-Cookie", setCookie(kSignInCookie, "", 0));
  return r;
}

HttpReply Console::act(const HttpRequest& req, const Visit& visit) {
  auto t = target(req.path);
  const FormBody form = FormBody::parse(req.body);
  const std::string* reasonField = form.text("reason");
  // Trailing spaces are cut before the length test, so a reason of blanks counts as empty.
  std::string reason = reasonField ? *reasonField : "";
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  const auto fail = [&](int status, const std::string& message) {
    return html(status, page("Not done", visit.session.formToken, visit.session.operatorName, [&](HtmlWriter& w) {
                  w.raw("<h1>Not done</h1><p class=\"note\" role=\"alert\">")
                      .text(message)
                      .raw("</p><p><a href=\"/admin\">Back to the queue</a></p>");
                }));
  };
  if (!t || t->verb.empty()) return fail(404, "There is no such action.");
  if (reason.empty() || reason.size() > 500)
    return fail(400, "Give a reason (up to 500 characters); nothing was changed.");
  const std::string back = "/admin/" + t->kind + "/" + std::to_string(t->id);
  // The action starts as "design hide" or the like. The two zeros mean no design and no device
  // until a branch below fills them in.
  Store::AuditEntry entry{clock_(), visit.session.operatorName, t->kind + " " + t->verb, 0, 0, reason};
  Status done;
  if (t->kind == "design") {
    entry.infoNo = t->id;
    // Looked up before the change, since a deleted design could no longer tell its device. A
    // failed lookup does not stop the action; the entry then names no device.
    auto found = store_.findModerated(t->id);
    if (found && found.value()) entry.account = found.value()->account;
    Result<bool> r = false;
    if (t->verb == "hide") r = store_.setHidden(t->id, true);
    else if (t->verb == "restore") r = store_.setHidden(t->id, false);
    else if (t->verb == "delete") r = store_.remove(t->id);
    else return fail(404, "There is no such action.");
    // An error means the store failed; false means there is no such design.
    if (!r) return fail(503, r.error());
    if (!r.value()) return fail(404, "There is no design " + std::to_string(t->id) + ".");
  } else if (t->kind == "device") {
    entry.account = t->id;
    if (t->verb == "hide" || t->verb == "restore") {
      auto r = store_.setDeviceHidden(t->id, t->verb == "hide");
      if (!r) return fail(503, r.error());
      entry.action += " (" + std::to_string(r.value()) + " designs)";
    } else if (t->verb == "block" || t->verb == "unblock") {
      auto r = store_.setUploadsBlocked(t->id, t->verb == "block");
      if (!r) return fail(503, r.error());
      if (!r.value()) return fail(404, "There is no device " + std::to_string(t->id) + ".");
    } else {
      return fail(404, "There is no such action.");
    }
  } else {
    return fail(404, "There is no such action.");
  }
  // The change stands even when its entry cannot be written, and the reply says so, so that the
  // operator does not take it for a failed action.
  if (Status logged = store_.audit(entry); !logged)
    return fail(503, "Done, but not written to the audit log: " + logged.error());
  // A deleted design has no page to go back to.
  return redirect(t->verb == "delete" ? "/admin" : back);
}

HttpReply Console::queuePage(const Visit& visit) {
  auto queue = store_.reportQueue();
  if (!queue)
    return html(503, page("Reported", visit.session.formToken, visit.session.operatorName, [&](HtmlWriter& w) {
                  w.raw("<h1>Reported designs</h1><p class=\"note\">").text(queue.error()).raw("</p>");
                }));
  return html(
      200, page("Reported", visit.session.formToken, visit.session.operatorName, [&](HtmlWriter& w) {
        w.raw(
            "<h1>Reported designs</h1><p>Designs reported since their last restore, and hidden ones; the longest "
            "waiting first.</p>");
        if (queue.value().empty()) w.raw("<p>Nothing is waiting.</p>");
        else designTable(w, queue.value());
      }));
}

HttpReply Console::designPage(const Visit& visit, int64_t infoNo) {
  auto found = store_.findModerated(infoNo);
  if (!found)
    return html(503, page("Design", visit.session.formToken, visit.session.operatorName,
                          [&](HtmlWriter& w) { w.raw("<p class=\"note\">").text(found.error()).raw("</p>"); }));
  if (!found.value())
    return html(404, page("Design", visit.session.formToken, visit.session.operatorName, [&](HtmlWriter& w) {
                  w.raw("<h1>No design ").number(infoNo).raw("</h1><p>It was deleted, or never posted.</p>");
                }));
  const Store::Moderated& m = *found.value();
  const std::string& formToken = visit.session.formToken;
  return html(
      200, page("Design " + std::to_string(infoNo), formToken, visit.session.operatorName, [&](HtmlWriter& w) {
        w.raw("<h1>Design #").number(m.infoNo);
        if (m.hidden) w.raw(" <span class=\"hidden\">hidden</span>");
        w.raw("</h1><p><img class=\"big\" alt=\"Design ")
            .number(m.infoNo)
            .raw("\" src=\"/admin/design/")
            .number(m.infoNo);
        w.raw(".svg\"></p><p>Posted ").text(isoTime(m.createdAt)).raw(" by <a href=\"/admin/device/").number(m.account);
        w.raw("\">device ").number(m.account).raw("</a>");
        if (m.uploadsBlocked) w.raw(" (its uploads are blocked)");
        w.raw(". ").number(m.likes).raw(" likes, ").number(m.downloads).raw(" downloads, ").number(m.reports);
        w.raw(" reports (").number(m.reportsSinceRestore).raw(" since the last restore).</p><h2>Reports</h2>");
        if (m.reportedAt.empty()) w.raw("<p>None.</p>");
        else {
          w.raw("<ol>");
          for (int64_t at : m.reportedAt) w.raw("<li>").text(isoTime(at)).raw("</li>");
          w.raw("</ol>");
        }
        const std::string base = "/admin/design/" + std::to_string(m.infoNo) + "/";
        // The state decides which of the two is offered; deleting is offered in both.
        if (m.hidden) actionForm(w, formToken, base + "restore", "Restore");
        else actionForm(w, formToken, base + "hide", "Hide");
        actionForm(w, formToken, base + "delete", "Delete for good");
      }));
}

HttpReply Console::devicePage(const Visit& visit, int64_t account) {
  auto designs = store_.designsOfDevice(account);
  const std::string& formToken = visit.session.formToken;
  if (!designs)
    return html(503, page("Device", formToken, visit.session.operatorName,
                          [&](HtmlWriter& w) { w.raw("<p class=\"note\">").text(designs.error()).raw("</p>"); }));
  bool blocked = false;
  if (!designs.value().empty())
    if (auto m = store_.findModerated(designs.value().front().infoNo); m && m.value())
      blocked = m.value()->uploadsBlocked;
  return html(
      200, page("Device " + std::to_string(account), formToken, visit.session.operatorName, [&](HtmlWriter& w) {
        w.raw("<h1>Device ").number(account).raw("</h1><p>").number(static_cast<int64_t>(designs.value().size()));
        w.raw(" designs. Uploads: ").raw(blocked ? "<span class=\"hidden\">blocked</span>" : "allowed").raw(".</p>");
        const std::string base = "/admin/device/" + std::to_string(account) + "/";
        // Both are offered at once, since a device may have hidden and listed designs together.
        actionForm(w, formToken, base + "hide", "Hide all of this device's designs");
        actionForm(w, formToken, base + "restore", "Restore all of this device's designs");
        if (blocked) actionForm(w, formToken, base + "unblock", "Let this device upload again");
        else actionForm(w, formToken, base + "block", "Stop this device from uploading");
        designTable(w, designs.value());
      }));
}

HttpReply Console::auditPage(const Visit& visit) {
  auto log = store_.auditLog(kAuditShown);
  return html(
      log ? 200 : 503, page("Audit log", visit.session.formToken, visit.session.operatorName, [&](HtmlWriter& w) {
        w.raw("<h1>Audit log</h1>");
        if (!log) {
          w.raw("<p class=\"note\">").text(log.error()).raw("</p>");
          return;
        }
        w.raw(
            "<table><thead><tr><th>When</th><th>Who</th><th>What</th><th>Design</th><th>Device</th><th>Reason</th>"
            "</tr></thead><tbody>");
        for (const auto& e : log.value()) {
          w.raw("<tr><td>").text(isoTime(e.at)).raw("</td><td>").text(e.operatorName).raw("</td><td>").text(e.action);
          w.raw("</td><td>");
          // 0 means that the entry concerns no design, as with sign-ins, and the cell stays empty;
          // the device column works alike.
          if (e.infoNo) w.raw("<a href=\"/admin/design/").number(e.infoNo).raw("\">#").number(e.infoNo).raw("</a>");
          w.raw("</td><td>");
          if (e.account) w.raw("<a href=\"/admin/device/").number(e.account).raw("\">").number(e.account).raw("</a>");
          w.raw("</td><td>").text(e.reason).raw("</td></tr>");
        }
        w.raw("</tbody></table>");
      }));
}

HttpReply Console::picture(int64_t infoNo) {
  auto found = store_.findModerated(infoNo);
  // A store failure is a 404 here too, not a 503 with a page, since the reply stands in for an
  // image. Without `pictures_` the pages still work, but their images are missing.
  if (!found || !found.value() || !pictures_) return HttpReply::text(404, "", "text/plain");
  HttpReply r = HttpReply::text(200, pictures_->svg(found.value()->design), "image/svg+xml");
  r.headers.emplace_back("Cache-Control", "private, no-store");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return r;
}
