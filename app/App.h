#pragma once
// The app's entry: parses the command line, sets up the engine and the settings, registers
// the two scenes and runs either the window loop or a headless script.
//
//   lumitrove [--settings FILE] [--server URL] [--data-dir DIR] [--size WxH]
//             [--open-design N] [--headless --script FILE]
int runApp(int argc, char** argv);

class Engine;
class ScriptRunner;
// Registers the scenes on an engine (tests build their own engines).
void registerScenes(Engine& engine);
// Adds the app's printers and commands to a script runner.
void extendScriptRunner(ScriptRunner& runner);
