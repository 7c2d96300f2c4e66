#pragma once
// The moderation console at /admin: server-drawn pages that work without JavaScript, for the
// operators whose accounts `lumitrove-server admin user add` made.
//
// Who can reach it: only clients (as ClientAddress names them, so through a trusted proxy the
// real client) listed in consoleFrom; everyone else gets 404, as if there were no console. A
// signed-in session is a random token in an HttpOnly, Secure, SameSite=Strict cookie scoped to
// /admin; the database keeps its SHA-256, so a copy of the database signs nobody in. A session
// ends after consoleIdleSeconds without a request and consoleSessionSeconds after sign-in. Every
// form carries the session's form token (the sign-in form a token of its own cookie), and a
// POST without the matching one changes nothing. Sign-ins are limited per address, and
// consoleLockAfter refused passwords in a row lock the account until
// `admin user unlock NAME`.
//
// What it does: the queue of reported and hidden designs with their pictures, counts and the
// times of their reports, the longest waiting first; hide, restore and delete one design with a
// reason; one device's designs, hiding or restoring all of them, and blocking or allowing its
// uploads. Every action is written to the audit log (who, when, what, which design or device,
// why), which the console shows.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/PartsCatalogue.h"
#include "server/base/ServerConfig.h"
#include "server/http/HttpServer.h"
#include "server/http/RateLimiter.h"
#include "server/store/Store.h"

class DesignPictures;

class Console {
 public:
  using Clock = std::function<int64_t()>;  // Unix seconds
  static constexpr const char* kCookie = "lumi_console";
  static constexpr const char* kSignInCookie = "lumi_console_signin";

  Console(const ServerConfig& config, Store& store, Clock clock);
  // Draws the designs' pictures (hidden ones too, for operators only); without it they are 404.
  void showPictures(DesignPictures& pictures) { pictures_ = &pictures; }

  // Adds the /admin routes; before the server runs.
  void install(HttpServer& http);

  HttpReply get(const HttpRequest& req);
  HttpReply post(const HttpRequest& req);

 private:
  struct Visit;
  std::optional<Visit> session(const HttpRequest& req);
  HttpReply signInPage(const std::string& message, int status);
  HttpReply signIn(const HttpRequest& req);
  HttpReply act(const HttpRequest& req, const Visit& visit);
  HttpReply queuePage(const Visit& visit);
  HttpReply designPage(const Visit& visit, int64_t infoNo);
  HttpReply devicePage(const Visit& visit, int64_t account);
  HttpReply auditPage(const Visit& visit);
  HttpReply picture(int64_t infoNo);
  bool reachable(const HttpRequest& req) const;

  const ServerConfig& config_;
  Store& store_;
  DesignPictures* pictures_ = nullptr;
  Clock clock_;
  RateLimiter signIns_;
};
