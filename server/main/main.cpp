// lumitrove-server: serves the gallery, or runs an operator command with `admin`.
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

namespace {
int fail(const std::string& message) {
  std::cerr << "lumitrove-server: " << message << '\n';
  return 1;
}
std::string backendName(const std::string& db) { return db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL"; }

// What the command line says, before the settings file fills in the rest.
struct Options {
  std::string listen, db, dbRead, webDir, settingsPath;  // settingsPath empty: the shipped file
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
  std::function<Status(AdminCommands&, const Options&, const PartsCatalogue&)> run;
};
void designNumber(CLI::App& sub, Options& o) { sub.add_option("infoNo", o.infoNo, "the design's number")->required(); }
const CommandRow kCommands[] = {
    {"reported", "list reported and hidden designs", nullptr,
     [](AdminCommands& c, const Options&, const PartsCatalogue&) { return c.reported(); }},
    {"hide", "take a design out of the gallery", designNumber,
     [](AdminCommands& c, const Options& o, const PartsCatalogue&) { return c.hide(o.infoNo); }},
    {"restore", "put a hidden design back and reset its report count", designNumber,
     [](AdminCommands& c, const Options& o, const PartsCatalogue&) { return c.restore(o.infoNo); }},
    {"delete", "delete a design with its likes, reports and downloads", designNumber,
     [](AdminCommands& c, const Options& o, const PartsCatalogue&) { return c.remove(o.infoNo); }},
    {"counts", "show how many devices, designs, likes, reports, downloads", nullptr,
     [](AdminCommands& c, const Options&, const PartsCatalogue&) { return c.counts(); }},
    {"user",
     "the moderation console's accounts: add, passwd, remove or unlock NAME (add and passwd read the "
     "password from standard input)",
     [](CLI::App& sub, Options& o) {
       sub.add_option("verb", o.userVerb, "add, passwd, remove or unlock")
           ->required()
           ->check(CLI::IsMember({"add", "passwd", "remove", "unlock"}));
       sub.add_option("name", o.userName, "the operator's name")->required();
     },
     [](AdminCommands& c, const Options& o, const PartsCatalogue&) -> Status {
       if (o.userVerb == "remove") return c.removeOperator(o.userName);
       if (o.userVerb == "unlock") return c.unlockOperator(o.userName);
       if (Status st = AdminCommands::checkOperatorName(o.userName); !st) return st;
       auto password = readPassword("Password for " + o.userName + ": ");
       if (!password) return Error{password.error()};
       return o.userVerb == "add" ? c.addOperator(o.userName, password.value())
                                  : c.setOperatorPassword(o.userName, password.value());
     }},
    {"seed", "fill the gallery with generated designs (benchmarks)",
     [](CLI::App& sub, Options& o) {
       sub.add_option("--designs", o.seedDesigns, "how many")->capture_default_str();
       sub.add_option("--jewels", o.seedJewels, "at most this many jewels each")
           ->check(CLI::Range(0, 100))
           ->capture_default_str();
       sub.add_option("--seed", o.seedValue, "pseudo-random seed")->capture_default_str();
     },
     [](AdminCommands& c, const Options& o, const PartsCatalogue& catalogue) {
       return c.seed(catalogue, o.seedDesigns, o.seedJewels, o.seedValue, GalleryService::systemClock()());
     }},
};
}  // namespace

int main(int argc, char** argv) {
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
  auto* admin = app.add_subcommand("admin", "operator commands");
  admin->require_subcommand(1);
  std::vector<std::pair<CLI::App*, const CommandRow*>> commands;
  for (const CommandRow& row : kCommands) {
    auto* sub = admin->add_subcommand(row.name, row.help);
    if (row.args) row.args(*sub, options);
    commands.emplace_back(sub, &row);
  }
  CLI11_PARSE(app, argc, argv);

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

  const bool isAdmin = admin->parsed();
  // Handler threads and I/O threads (which may answer listings) each may hold a connection.
  const int connections = config->threads + config->ioThreads;
  auto store = Store::open(config->db, isAdmin ? 1 : connections);
  if (!store) return fail(store.error());

  if (isAdmin) {
    AdminCommands admins(**store, std::cout);
    for (auto [sub, row] : commands)
      if (sub->parsed()) {
        Status st = row->run(admins, options, *catalogue);
        return st ? 0 : fail(st.error());
      }
    return fail("no operator command given");
  }

  std::unique_ptr<Store> replica;
  if (!config->dbRead.empty()) {
    if (backendName(config->db) != "PostgreSQL") return fail("--db-read needs a PostgreSQL --db");
    auto opened = Store::openReplica(config->dbRead, connections);
    if (!opened) return fail(opened.error());
    replica = std::move(opened.value());
  }

  auto log = AccessLog::open(config->accessLog);
  if (!log) return fail(log.error());
  AccessLog& accessLog = **log;

  // SIGINT and SIGTERM are taken by one thread that stops the server; every other thread,
  // the HTTP workers and the change listener included, inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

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
  DesignPictures pictures(**store, std::move(art.value()), {});
  GalleryServer server(*config, service, accessLog);
  if (site) server.serveSite(*site);
  server.servePictures(pictures);
  auto port = server.bind(config->listen);
  if (!port) return fail(port.error());
  std::cerr << "lumitrove-server: serving on port " << *port << " with " << backendName(config->db)
            << (replica ? ", listings from the replica" : "") << (site ? ", and the browser app at /" : "") << '\n';

  std::atomic<bool> asked{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    if (asked.exchange(true)) return;  // woken by main() below: the listener stopped by itself
    std::cerr << "lumitrove-server: stopping; answering the requests in flight first\n";
    server.stop();
  });
  server.run();
  // If the listener ended without a stop signal, wake the stopper so the process can exit,
  // and say that it failed.
  const bool stoppedBySignal = asked.exchange(true);
  if (!stoppedBySignal) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (!stoppedBySignal) return fail("the listener stopped unexpectedly");
  // The drain ran out with handlers still waiting (on a database that does not answer): they
  // cannot be interrupted, and their clients have been disconnected, so leave without them.
  if (server.http().inFlight() > 0) {
    std::cerr << "lumitrove-server: stopped with requests unanswered after the drain time\n";
    std::cerr.flush();
    _exit(0);
  }
  std::cerr << "lumitrove-server: stopped\n";
  return 0;
}
