#pragma once
// The app's entry: parses the command line, sets up the engine and the settings, registers
// the two scenes and runs either the window loop or a headless script.
//
//   lumitrove [--settings FILE] [--server URL] [--data-dir DIR] [--size WxH]
//             [--open-design N] [--room CODE] [--headless --script FILE]
#include <string>

int runApp(int argc, char** argv);

// The room named at launch (--room CODE; in the browser the page's ?room=CODE passes it),
// as typed, "" for none. The editor joins it once it is up and clears it, so that a return
// to the editor does not join again; the session reads the code and says when it is no room's.
extern std::string g_launchRoom;

class Engine;
class ScriptRunner;
// Registers the scenes on an engine (tests build their own engines).
void registerScenes(Engine& engine);
// Adds the app's printers and commands to a script runner.
void extendScriptRunner(ScriptRunner& runner);
