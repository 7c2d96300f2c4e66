// lumitrove-server: serves the gallery, runs an operator command with `admin`, or checks a
// settings file with `check-settings`.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "platform/core/PartsCatalogue.h"
#include "server/base/ServerConfig.h"
#include "server/http/AccessLog.h"
#include "server/http/StaticSite.h"
#include "server/operations/AdminCommands.h"
#include "server/pages/DesignPictures.h"
#include "server/service/GalleryServer.h"
#include "server/service/GalleryService.h"
#include "server/store/Store.h"
#include "server/store/sqlite/SqliteBackup.h"

namespace {
int fail(const std::string& message) {
  std::cerr << "lumitrove-server: " << message << '\n';
  return 1;
}
std::string backendName(const std::string& db) { return db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL"; }

// What the command line says, before the settings file fills in the rest.
struct Options {
  std::string listen, db, dbRead, webDir, settingsPath;  // settingsPath empty: the shipped file
  std::string file;                                      // of backup and check-settings
  std::string target;                                    // of restore: a design number, or a backup file
  int64_t infoNo = 0;
  int64_t seedDesigns = 10000;
  int seedJewels = 20;
  uint32_t seedValue = 1;
  std::string userVerb, userName;
};

// The server's own options: one row each.
struct OptionRow {
  const char* name;
  std::string Options::*field;
  const char* help;
};
const OptionRow kOptions[] = {
    {"--listen", &Options::listen, "ADDRESS:PORT to serve on (default from the settings, 127.0.0.1:8765)"},
    {"--db", &Options::db, "sqlite:PATH or postgresql://... (default from the settings)"},
    {"--db-read", &Options::dbRead,
     "postgresql://... of a streaming replica of --db that answers the listings (default from the settings: none)"},
    {"--settings", &Options::settingsPath, "settings file (default: the one installed with the server)"},
    {"--web", &Options::webDir, "also serve the browser app from this folder at / (build-web/site after make web)"},
};

// What an operator command works on. The store is opened only for the commands that use it:
// a restore replaces the file under it.
struct Admin {
  const Options& options;
  const ServerConfig& config;
  const PartsCatalogue& catalogue;
  Status store(const std::function<Status(AdminCommands&)>& command) const {
    auto inUse = SqliteBackup::holdInUse(config.db);
    if (!inUse) return Error{inUse.error()};
    auto opened = Store::open(config.db, 1);
    if (!opened) return Error{opened.error()};
    AdminCommands admins(**opened, std::cout);
    return command(admins);
  }
};

// A password from standard input: typed twice without echo at a terminal, else the first line
// (so a script can pipe it in; it never appears on a command line, where `ps` would show it).
Result<std::string> readPassword(const std::string& prompt) {
  const bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string first, second;
  if (terminal) std::cerr << prompt << std::flush;
  const bool got = static_cast<bool>(std::getline(std::cin, first));
  if (terminal) {
    std::cerr << "\nAgain: " << std::flush;
    std::getline(std::cin, second);
    std::cerr << '\n';
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  }
  if (!got) return Error{"no password on standard input"};
  if (terminal && first != second) return Error{"the two passwords differ"};
  return first;
}

// The operator commands: one row each, with what the command adds to the line and what it does.
struct CommandRow {
  const char* name;
  const char* help;
  std::function<void(CLI::App&, Options&)> args;
  std::function<Status(const Admin&)> run;
};
void designNumber(CLI::App& sub, Options& o) { sub.add_option("infoNo", o.infoNo, "the design's number")->required(); }
void fileName(CLI::App& sub, Options& o) { sub.add_option("FILE", o.file, "the backup file")->required(); }
const CommandRow kCommands[] = {
    {"reported", "list reported and hidden designs", nullptr,
     [](const Admin& a) { return a.store([](AdminCommands& c) { return c.reported(); }); }},
    {"hide", "take a design out of the gallery", designNumber,
     [](const Admin& a) { return a.store([&](AdminCommands& c) { return c.hide(a.options.infoNo); }); }},
    {"restore",
     "restore N: put hidden design N back and reset its report count; restore FILE: replace the gallery with the "
     "backup FILE (the server must be stopped; write ./123 for a file named by digits)",
     [](CLI::App& sub, Options& o) {
       sub.add_option("N|FILE", o.target, "a design number or a backup file")->required();
     },
     [](const Admin& a) -> Status {
       int64_t infoNo = 0;
       if (!AdminCommands::designNumber(a.options.target, infoNo))
         return AdminCommands::restoreBackup(a.config.db, a.options.target, std::cout);
       return a.store([&](AdminCommands& c) { return c.restore(infoNo); });
     }},
    {"delete", "delete a design with its likes, reports and downloads", designNumber,
     [](const Admin& a) { return a.store([&](AdminCommands& c) { return c.remove(a.options.infoNo); }); }},
    {"counts", "show how many devices, designs, likes, reports, downloads", nullptr,
     [](const Admin& a) { return a.store([](AdminCommands& c) { return c.counts(); }); }},
    {"backup", "copy the SQLite gallery to FILE, also while the server runs", fileName,
     [](const Admin& a) { return AdminCommands::backup(a.config.db, a.options.file, std::cout); }},
    {"user",
     "the moderation console's accounts: add, passwd, remove or unlock NAME (add and passwd read the "
     "password from standard input)",
     [](CLI::App& sub, Options& o) {
       sub.add_option("verb", o.userVerb, "add, passwd, remove or unlock")
           ->required()
           ->check(CLI::IsMember({"add", "passwd", "remove", "unlock"}));
       sub.add_option("name", o.userName, "the operator's name")->required();
     },
     [](const Admin& a) {
       const Options& o = a.options;
       return a.store([&](AdminCommands& c) -> Status {
         if (o.userVerb == "remove") return c.removeOperator(o.userName);
         if (o.userVerb == "unlock") return c.unlockOperator(o.userName);
         if (Status st = AdminCommands::checkOperatorName(o.userName); !st) return st;
         auto password = readPassword("Password for " + o.userName + ": ");
         if (!password) return Error{password.error()};
         return o.userVerb == "add" ? c.addOperator(o.userName, password.value())
                                    : c.setOperatorPassword(o.userName, password.value());
       });
     }},
    {"seed", "fill the gallery with generated designs (benchmarks)",
     [](CLI::App& sub, Options& o) {
       sub.add_option("--designs", o.seedDesigns, "how many")->capture_default_str();
       sub.add_option("--jewels", o.seedJewels, "at most this many jewels each")
           ->check(CLI::Range(0, 100))
           ->capture_default_str();
       sub.add_option("--seed", o.seedValue, "pseudo-random seed")->capture_default_str();
     },
     [](const Admin& a) {
       return a.store([&](AdminCommands& c) {
         return c.seed(a.catalogue, a.options.seedDesigns, a.options.seedJewels, a.options.seedValue,
                       GalleryService::systemClock()());
       });
     }},
};
}  // namespace

// An exception out of main is a programmer error; terminate() names it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // SIGINT and SIGTERM stop the server, SIGHUP reopens its log file: one thread takes them
  // (sigwait below). Blocked here, before any thread starts, so every thread inherits the
  // mask and none is ended by a signal meant for the process.
  sigset_t daemonSignals;
  sigemptyset(&daemonSignals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&daemonSignals, sig);
  pthread_sigmask(SIG_BLOCK, &daemonSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Handler threads free a reply's buffers right after sending it; glibc would hand that
  // memory back to the system on most frees and take it again on the next request, and every
  // hand-back makes the threads flush each other's page tables. Keep freed memory in the heap
  // and serve reply-sized blocks from it instead of fresh mappings.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  // What the server makes (the gallery, its journal, log files) is for its user and group only.
  umask(027);
  CLI::App app{"lumitrove-server: the gallery's data server"};
  app.set_version_flag("--version", std::string("lumitrove-server ") + LUMI_VERSION);
  app.fallthrough();
  Options options;
  for (const OptionRow& row : kOptions) app.add_option(row.name, options.*row.field, row.help);
  auto* check = app.add_subcommand("check-settings", "check a settings file and name every problem in it");
  check->add_option("FILE", options.file, "the settings file")->required();
  auto* admin = app.add_subcommand("admin", "operator commands");
  admin->require_subcommand(1);
  std::vector<std::pair<CLI::App*, const CommandRow*>> commands;
  for (const CommandRow& row : kCommands) {
    auto* sub = admin->add_subcommand(row.name, row.help);
    if (row.args) row.args(*sub, options);
    commands.emplace_back(sub, &row);
  }
  CLI11_PARSE(app, argc, argv);

  if (check->parsed()) {
    auto checked = ServerConfig::load(options.file);
    if (!checked) return fail(checked.error());
    std::cout << options.file << ": the settings are valid\n";
    return 0;
  }

  if (options.settingsPath.empty()) {
    auto shipped = ServerConfig::defaultPath();
    if (!shipped) return fail(shipped.error());
    options.settingsPath = shipped.value();
  }
  auto config = ServerConfig::load(options.settingsPath);
  if (!config) return fail(config.error());
  if (!options.listen.empty()) config->listen = options.listen;
  if (!options.db.empty()) config->db = options.db;
  if (!options.dbRead.empty()) config->dbRead = options.dbRead;

  if (config->catalogue.empty()) {
    auto shipped = PartsCatalogue::defaultPath();
    if (!shipped) return fail(shipped.error());
    config->catalogue = shipped.value();
  }
  auto catalogue = PartsCatalogue::load(config->catalogue);
  if (!catalogue) return fail(catalogue.error());

  if (admin->parsed()) {
    // A command runs in this thread alone, and Ctrl-C or a hang-up may end it.
    pthread_sigmask(SIG_UNBLOCK, &daemonSignals, nullptr);
    for (auto [sub, row] : commands)
      if (sub->parsed()) {
        Status st = row->run(Admin{options, *config, *catalogue});
        return st ? 0 : fail(st.error());
      }
    return fail("no operator command given");
  }

  // Held while serving, from before the store opens the file: a restore is refused meanwhile.
  auto serving = SqliteBackup::holdInUse(config->db);
  if (!serving) return fail(serving.error());
  const int connections = GalleryService::connectionsFor(*config);
  auto store = Store::open(config->db, connections);
  if (!store) return fail(store.error());

  std::unique_ptr<Store> replica;
  if (!config->dbRead.empty()) {
    if (backendName(config->db) != "PostgreSQL") return fail("--db-read needs a PostgreSQL --db");
    auto opened = Store::openReplica(config->dbRead, connections);
    if (!opened) return fail(opened.error());
    replica = std::move(opened.value());
  }

  auto log = AccessLog::open(config->accessLog, config->accessLogFormat);
  if (!log) return fail(log.error());
  AccessLog& accessLog = **log;

  GalleryService service(*config, *catalogue, **store, GalleryService::systemClock(),
                         [&accessLog](const std::string& line) { accessLog.note(line); });
  if (replica) service.useReplica(*replica);
  service.followChanges(config->db);
  std::optional<StaticSite> site;  // outlives the server, whose handlers read it
  if (!options.webDir.empty()) {
    auto opened = StaticSite::open(options.webDir);
    if (!opened) return fail(opened.error());
    site.emplace(std::move(opened.value()));
  }
  // The art lies next to the catalogue, as in the app's assets folder.
  auto art = ArtLibrary::load(ArtLibrary::folderOf(config->catalogue), *catalogue);
  if (!art) return fail(art.error());
  DesignPictures pictures(**store, std::move(art.value()), {.warm = true});
  GalleryServer server(*config, service, accessLog);
  if (site) server.serveSite(*site);
  server.servePictures(pictures);
  auto port = server.bind(config->listen);
  if (!port) return fail(port.error());
  std::cerr << "lumitrove-server: serving on port " << *port << " with " << backendName(config->db)
            << (replica ? ", listings from the replica" : "") << (site ? ", and the browser app at /" : "") << '\n';

  std::atomic<bool> asked{false};
  std::thread signals([&] {
    for (;;) {
      int sig = 0;
      sigwait(&daemonSignals, &sig);
      if (sig == SIGHUP) {
        // logrotate has moved the file away: write to a new one of the same name.
        Status reopened = accessLog.reopen();
        accessLog.note(reopened ? "SIGHUP: reopened the access log" : "SIGHUP: " + reopened.error());
        continue;
      }
      if (asked.exchange(true)) return;  // woken by main() below: the listener stopped by itself
      std::cerr << "lumitrove-server: stopping; answering the requests in flight first\n";
      server.stop();
      return;
    }
  });
  server.run();
  // If the listener ended without a stop signal, wake the signal thread so the process can
  // exit, and say that it failed.
  const bool stoppedBySignal = asked.exchange(true);
  // Not a kill: the signal thread waits in sigwait() for SIGTERM, and this wakes it.
  if (!stoppedBySignal) pthread_kill(signals.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
  signals.join();
  if (!stoppedBySignal) return fail("the listener stopped unexpectedly");
  // The drain ran out with handlers still waiting (on a database that does not answer): they
  // cannot be interrupted, and their clients have been disconnected, so leave without them,
  // but with every log line written.
  if (server.http().inFlight() > 0) {
    accessLog.flush();
    std::cerr << "lumitrove-server: stopped with requests unanswered after the drain time\n";
    std::cerr.flush();
    _exit(0);
  }
  std::cerr << "lumitrove-server: stopped\n";
  return 0;
}
