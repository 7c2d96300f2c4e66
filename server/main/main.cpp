// lumitrove-server: serves the gallery, or runs an operator command with `admin`.
#include <CLI/CLI.hpp>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iostream>
#include <optional>
#include <thread>

#include "platform/core/PartsCatalogue.h"
#include "server/AccessLog.h"
#include "server/AdminCommands.h"
#include "server/DesignPictures.h"
#include "server/GalleryServer.h"
#include "server/GalleryService.h"
#include "server/ServerConfig.h"
#include "server/StaticSite.h"
#include "server/Store.h"

namespace {
int fail(const std::string& message) {
  std::cerr << "lumitrove-server: " << message << '\n';
  return 1;
}
std::string backendName(const std::string& db) { return db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL"; }
}  // namespace

int main(int argc, char** argv) {
  // Handler threads free a reply's buffers right after sending it; glibc would hand that
  // memory back to the system on most frees and take it again on the next request, and every
  // hand-back makes the threads flush each other's page tables. Keep freed memory in the heap
  // and serve reply-sized blocks from it instead of fresh mappings.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  CLI::App app{"lumitrove-server: the gallery's data server"};
  app.fallthrough();
  std::string listen, db, settingsPath;
  app.add_option("--listen", listen, "ADDRESS:PORT to serve on (default from the settings, 127.0.0.1:8765)");
  app.add_option("--db", db, "sqlite:PATH or postgresql://... (default from the settings)");
  app.add_option("--settings", settingsPath, "settings file (default: the one installed with the server)");
  std::string webDir;
  app.add_option("--web", webDir, "also serve the browser app from this folder at / (build-web/site after make web)");

  auto* admin = app.add_subcommand("admin", "operator commands");
  admin->require_subcommand(1);
  int64_t infoNo = 0;
  auto* reported = admin->add_subcommand("reported", "list reported and hidden designs");
  auto* hide = admin->add_subcommand("hide", "take a design out of the gallery");
  auto* restore = admin->add_subcommand("restore", "put a hidden design back and reset its report count");
  auto* remove = admin->add_subcommand("delete", "delete a design with its likes, reports and downloads");
  for (auto* sub : {hide, restore, remove}) sub->add_option("infoNo", infoNo, "the design's number")->required();
  auto* counts = admin->add_subcommand("counts", "show how many devices, designs, likes, reports, downloads");
  auto* seed = admin->add_subcommand("seed", "fill the gallery with generated designs (benchmarks)");
  int64_t seedDesigns = 10000;
  int seedJewels = 20;
  uint32_t seedValue = 1;
  seed->add_option("--designs", seedDesigns, "how many")->capture_default_str();
  seed->add_option("--jewels", seedJewels, "at most this many jewels each")->check(CLI::Range(0, 100))->capture_default_str();
  seed->add_option("--seed", seedValue, "pseudo-random seed")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  if (settingsPath.empty()) {
    auto shipped = ServerConfig::defaultPath();
    if (!shipped) return fail(shipped.error());
    settingsPath = shipped.value();
  }
  auto config = ServerConfig::load(settingsPath);
  if (!config) return fail(config.error());
  if (!listen.empty()) config->listen = listen;
  if (!db.empty()) config->db = db;

  if (config->catalogue.empty()) {
    auto shipped = PartsCatalogue::defaultPath();
    if (!shipped) return fail(shipped.error());
    config->catalogue = shipped.value();
  }
  auto catalogue = PartsCatalogue::load(config->catalogue);
  if (!catalogue) return fail(catalogue.error());

  bool isAdmin = admin->parsed();
  // Handler threads and I/O threads (which may answer listings) each may hold a connection.
  auto store = Store::open(config->db, isAdmin ? 1 : config->threads + config->ioThreads);
  if (!store) return fail(store.error());

  if (isAdmin) {
    AdminCommands commands(**store, std::cout);
    Status st;
    if (reported->parsed()) st = commands.reported();
    else if (hide->parsed()) st = commands.hide(infoNo);
    else if (restore->parsed()) st = commands.restore(infoNo);
    else if (remove->parsed()) st = commands.remove(infoNo);
    else if (counts->parsed()) st = commands.counts();
    else if (seed->parsed())
      st = commands.seed(*catalogue, seedDesigns, seedJewels, seedValue, GalleryService::systemClock()());
    return st ? 0 : fail(st.error());
  }

  auto log = AccessLog::open(config->accessLog);
  if (!log) return fail(log.error());
  AccessLog& accessLog = **log;

  // SIGINT and SIGTERM are taken by one thread that stops the server; every other thread,
  // the HTTP workers included, inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  GalleryService service(*config, *catalogue, **store, GalleryService::systemClock(),
                         [&accessLog](const std::string& line) { accessLog.note(line); });
  std::optional<StaticSite> site;  // outlives the server, whose handlers read it
  if (!webDir.empty()) {
    auto opened = StaticSite::open(webDir);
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
            << (site ? ", and the browser app at /" : "") << '\n';

  std::atomic<bool> asked{false};
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    if (asked.exchange(true)) return;  // woken by main() below: the listener stopped by itself
    std::cerr << "lumitrove-server: stopping\n";
    server.stop();
  });
  server.run();
  // If the listener ended without a stop signal, wake the stopper so the process can exit,
  // and say that it failed.
  const bool stoppedBySignal = asked.exchange(true);
  if (!stoppedBySignal) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (!stoppedBySignal) return fail("the listener stopped unexpectedly");
  return 0;
}
