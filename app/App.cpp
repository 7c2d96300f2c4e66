/*
 * Takes the app from its command line to a finished run. runApp() reads the options, checks that
 * the art folder and the settings can be used, stores what was asked for in process-wide state,
 * and only then creates the engine, registers the two scenes and loads S_Start. From there one of
 * three drivers takes over: the page's frame loop in the browser, the window loop, or a script run
 * to its end. Setup that cannot be used returns 2, a script that fails returns 1, and the rest
 * returns 0; the command line parser's own exits use its own codes. Scripts get the app's commands
 * through extendScriptRunner(), whichever driver plays them.
 */
#include "app/App.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "app/RoomScripts.h"
#include "app/Scenes.h"
#include "app/go_Main.h"
#include "editor/util_ItemInfo.h"
#include "gallery/obj_networkPanel.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/ScriptPlayer.h"
#include "platform/ScriptRunner.h"
#include "platform/SpriteCache.h"
#include "platform/core/PartsCatalogue.h"
#include "platform/core/ReadFile.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"

namespace {
// What each icon of the editor's bars does, shown when the mouse rests on it. By the buttons'
// operations, so the bars may be laid out anew without touching this.
void nameIconActions(Object& root) {
  // The keys must equal the operation names the buttons are bound with, letter for letter; an
  // operation missing here simply leaves its button without a tooltip. The buttons of
  // buildTopBar() are found this way.
  static const std::map<std::string, std::string> kActions = {{"onReset", "Title screen"},
                                                              {"onBackcolor", "Background"},
                                                              {"OnPressShowPicker", "Album picture"},
                                                              {"onGame", "Other apps"},
                                                              {"onSoundOff", "Sound off"},
                                                              {"onSoundOn", "Sound on"},
                                                              {"onSave", "Save"},
                                                              {"onLoad", "Open a saved design"},
                                                              {"onNetwork", "Gallery"},
                                                              {"onNetworkUpload", "Post to the gallery"},
                                                              {"onShare2", "Share"},
                                                              {"onUndoBtn", "Undo"},
                                                              {"onRedoBtn", "Redo"},
                                                              {"onSymmetryBtn", "Mirror"},
                                                              {"onRoomBtn", "Design together"}};
  // A std::function and not a plain auto lambda, because the walk calls itself for each child and
  // a lambda has no name to call itself by.
  const std::function<void(Object&)> walk = [&](Object& o) {
    // A tooltip that a layout has already set is kept; the table only fills empty ones.
    if (auto* b = o.get<Button>())
      if (auto it = kActions.find(b->opName()); it != kActions.end() && b->tooltip.empty()) b->tooltip = it->second;
    for (auto& child : o.children()) walk(*child);
  };
  walk(root);
}
}  // namespace

void registerScenes(Engine& engine) {
  engine.registerScene("S_Start", buildStartScene);
  // The tooltips come after the build, since the walk sees just the objects that exist at that
  // moment. Buttons added to the scene later get none from here.
  engine.registerScene("S_Main", [](Object& root) {
    buildMainScene(root);
    nameIconActions(root);
  });
}

// Called for the browser's runner and for the desktop one alike, so a script finds the same
// commands in both.
void extendScriptRunner(ScriptRunner& runner) {
  addRoomScripts(runner);
  runner.addPrinter("model", [](const std::vector<std::string>&) -> Result<Json> { return util_ItemInfo::toJson(); });
  runner.addPrinter("saves", [](const std::vector<std::string>&) -> Result<Json> { return util_SaveData::toJson(); });
  // print gallery: the gallery's paging state and the designs of its current page.
  runner.addPrinter("gallery", [](const std::vector<std::string>&) -> Result<Json> {
    // The panel is looked up afresh at each print, because the scene may have changed since the
    // last one. A scene without the object, or an object without the component, ends in the same
    // error, which names the scene.
    Object* o = Engine::current().root().findDeep("m_obj_networkPanel");
    obj_networkPanel* panel = o ? o->get<obj_networkPanel>() : nullptr;
    if (!panel) return Error{"print gallery: no gallery in scene " + Engine::current().sceneName()};
    return panel->toJson();
  });
  // print share: every hand-over to the share sheet, oldest first, and the last one.
  runner.addPrinter("share", [](const std::vector<std::string>&) -> Result<Json> {
    Json all = Json::array();
    for (const auto& s : Engine::current().shareSheet().shared())
      all.push_back(Json{{"text", s.text}, {"url", s.url}, {"path", s.pngPath}});
    Json out = Json::object();
    // The count and the last entry are taken before the array is moved into "shared"; moved first,
    // it could no longer be read. With no hand-over yet the output is a count of 0, a null last
    // and an empty list.
    out["count"] = all.size();
    out["last"] = all.empty() ? Json() : all.back();
    out["shared"] = std::move(all);
    return out;
  });
  // pick-image FILE: answers the album picker's pending pick with a picture file.
  runner.addCommand("pick-image", [](const std::vector<std::string>& args) -> Status {
    // The count is checked first, so that args[0] below exists.
    if (args.size() != 1) return Error{"pick-image takes one picture file: pick-image FILE.png"};
    AlbumPicker& picker = Engine::current().albumPicker();
    // An answer needs a pick that waits for it, so the script has to press the album button before
    // this command.
    if (!picker.pending()) return Error{"pick-image: no album pick is pending (call go_Main.OnPressShowPicker first)"};
    return picker.answer(args[0]);
  });
}

std::string g_launchRoom;

int runApp(int argc, char** argv) {
  CLI::App cli{"Lumitrove, the tiara designer"};
  cli.set_version_flag("--version", std::string("lumitrove ") + LUMI_VERSION);
  std::string settingsPath, server, dataDir, script, size, assets;
  bool headless = false;
  // 0 stands for "no design asked for". The PositiveNumber check on the option refuses a typed 0,
  // so the two cannot be confused.
  int64_t openDesign = 0;
  std::string room;
  cli.add_option("--settings", settingsPath, "settings file (default: the one installed with the app)");
  cli.add_option("--server", server, "data server base URL (overrides the settings)");
  cli.add_option("--data-dir", dataDir, "persistent data directory");
  cli.add_option("--size", size, "output size WxH in pixels");
  cli.add_flag("--headless", headless, "run without a window on the virtual clock");
  cli.add_option("--script", script, "automation script to run (headless, or in the window in real time)");
  cli.add_option("--assets", assets, "art folder: catalogue.json and the pictures (default: the installed one)");
  cli.add_option("--open-design", openDesign,
                 "a posted design's number (its web link's /d/N): offer it for download once the editor is up")
      ->check(CLI::PositiveNumber);
  cli.add_option("--room", room, "a room's code (its link's ?room=CODE): design together in it once the editor is up")
      ->check([](const std::string& code) {
        // The cast to unsigned char matters: isalnum() is undefined for negative values, which a
        // plain char can hold for bytes outside ASCII. K7QX2M passes; K7QX2 fails on its length
        // and K7-X2M on the dash.
        const bool six = code.size() == 6 &&
                         std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
        // For CLI11 an empty string means the value is accepted, and other text is the error it
        // shows.
        return six ? std::string() : "a room's code is six letters and digits, for example K7QX2M";
      })
      ->type_name("CODE");
  // The macro returns from runApp() on --help, --version or a bad option, so nothing below has run
  // in those cases.
  CLI11_PARSE(cli, argc, argv);

  // Unless given, both come from the shipped files (ShippedFiles), found relative to the
  // program or in the XDG data folders.
  for (auto [path, found] :
       {std::pair{&assets, &SpriteCache::defaultAssetRoot}, {&settingsPath, &Settings::defaultPath}}) {
    // A path given on the command line wins. path points at assets or settingsPath itself, so the
    // assignment below fills the local variable that the rest of the function uses.
    if (!path->empty()) continue;
    auto shipped = found();
    if (!shipped) {
      std::cerr << "lumitrove: " << shipped.error() << "\n";
      return 2;
    }
    *path = shipped.value();
  }

  // Without the catalogue or the pictures every palette would be blank: stop and say where.
  const std::string cataloguePath = assets + "/catalogue.json";
  // The catalogue is loaded here to learn whether it can be read; the parts themselves are dropped
  // at the end of the if. What is kept is the path, handed over once the pictures have passed
  // their check too.
  if (auto parts = PartsCatalogue::load(cataloguePath); !parts) {
    std::cerr << "lumitrove: " << parts.error() << "\n";
    return 2;
  }
  if (Status art = SpriteCache::checkArtFolder(assets); !art) {
    std::cerr << "lumitrove: " << art.error() << "\n";
    return 2;
  }
  PartsCatalogue::setShippedPath(cataloguePath);

  auto settings = Settings::load(settingsPath);
  if (!settings) {
    std::cerr << "lumitrove: " << settings.error() << "\n";
    return 2;
  }
  Settings::active() = settings.value();
  // Comes after the file's values are copied in; the other way round the copy would overwrite the
  // server given on the command line.
  if (!server.empty()) Settings::active().serverUrl = server;
  go_Main::g_linkedDesign = openDesign;
  g_launchRoom = room;

  EngineOptions opt;
  opt.headless = headless;
  opt.dataDir = dataDir;
  opt.assetRoot = assets;
  opt.openLinks = !headless;
  if (!size.empty()) {
    int w = 0, h = 0;
    // Both numbers must be read before they are compared: "540x960" gives two, "540" gives one and
    // is refused, and "8x960" fails the lower limit.
    if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
      std::cerr << "lumitrove: --size " << size << ": give WxH, each from 16 to 8192 pixels, for example 540x960\n";
      return 2;
    }
    opt.width = w;
    opt.height = h;
    opt.sizeGiven = true;
  }
  // On the heap: in the browser runPage() never returns and this stack is abandoned.
  auto enginePtr = std::make_unique<Engine>(opt);
  Engine& engine = *enginePtr;
  // Scenes are loaded by the name they were registered under, so this has to come before
  // loadScene().
  registerScenes(engine);
  engine.loadScene("S_Start");

  if (!hostIsDesktop()) {
    // The browser page runs the frames. A script (?script=) plays in real time, a line a
    // frame, and the page's test hook queues more lines into the same player.
    auto runner = std::make_unique<ScriptRunner>(engine, std::cout);
    extendScriptRunner(*runner);
    auto player = std::make_unique<ScriptPlayer>(*runner);
    if (!script.empty()) {
      auto text = readWholeFile(script);
      if (!text) {
        std::cerr << "lumitrove: cannot read the script " << script << "\n";
        return 2;
      }
      // Queuing runs nothing yet; the lines are played by tick(), which the page's frames call.
      player->queue(text.value());
    }
    // The raw pointer stays good for as long as frames run: runPage() either has not returned, or
    // has abandoned this stack without running the destructors that would delete the player.
    ScriptPlayer* p = player.get();
    engine.runPage([p](float seconds) { p->tick(seconds); });
    return p->failed() ? 1 : 0;
  }
  // Only a start without a script opens the window loop. On the desktop a given script goes on to
  // the runner below, with or without --headless.
  if (!headless && script.empty()) {
    engine.runWindow();
    return 0;
  }
  // Reached only with --headless, since a windowed start without a script has returned above.
  if (script.empty()) {
    std::cerr << "lumitrove: --headless needs --script FILE\n";
    return 2;
  }
  std::ifstream in(script);
  if (!in) {
    std::cerr << "lumitrove: cannot read the script " << script << "\n";
    return 2;
  }
  ScriptRunner runner(engine, std::cout);
  extendScriptRunner(runner);
  Status st = runner.run(in);
  if (!st) {
    std::cerr << "lumitrove: " << script << ": " << st.error() << "\n";
    return 1;
  }
  return 0;
}
