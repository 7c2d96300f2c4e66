#pragma once
// Drives the real app from a script, one command a line ('#' at the start of a line, or as a word of its own, starts a
// comment):
//
//   call TYPE.OPERATION [ARGS]   an operation of a controller or panel (by class name, or by
//                                object name where a class has several instances)
//   tap NAME                     a tap at the object's centre, through real hit testing;
//                                refused when something else lies on top there
//   press NAME                   a finger's press and release at the object's centre, whatever
//                                lies on top: it reaches what is drawn there
//   drag NAME DX DY              press at its centre, move by DX DY UI units, release
//   key [MODS+]KEYNAME           a desktop key ("Delete", "Left", "+", "["), with modifiers
//                                before it ("ctrl+z", "ctrl+shift+z", "ctrl++"); wheelup and
//                                wheeldown turn the wheel ("key shift+wheelup [NAME]", at NAME
//                                or the output's centre)
//   type TEXT                    typed text (the words joined by spaces), to the field that has
//                                the keys, as a keyboard's or a paste's would come
//   pinch NAME FACTOR            two fingers at the object's centre move apart (or together) to
//                                FACTOR times their distance
//   twist NAME DEGREES           two fingers there turn by DEGREES, counter-clockwise positive
//   wait SECONDS                 frames of 1/60 s on the virtual clock; in a window, real time
//                                with the window's own events
//   wait-until visible|hidden NAME SECONDS
//                                waits (in a window, for real input) until NAME is shown or
//                                hidden; stops the script if it has not happened in time
//   resize W H                   asks for a new window size, then waits for it to arrive
//   print WHAT                   one JSON line: scene, prefs, visible NAME, text NAME, where
//                                NAME or bounds NAME (its centre and size in window and screen
//                                coordinates, as the desktop's pointer sees them; a test driver
//                                answers "where" with a click), window, or any printer the app
//                                adds (model, saves); clipboard: the texts copied so far
//   refuse-clipboard [WHY]       the next copy to the clipboard fails (with WHY)
//   screenshot FILE.png
//
// NAME is an object name, qualified by ancestors where it repeats ("obj_networkPanel/onLeft");
// a leading "/" gives the full path from the scene's root ("/m_Indicatorcc").
// Any unknown name, operation or command stops the script with a message naming the line.
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/core/Json.h"
#include "platform/core/Result.h"

class ScriptRunner {
 public:
  ScriptRunner(Engine& engine, std::ostream& out);
  // The built-in commands hold this runner; a copy would drive the original's engine.
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  using Args = std::vector<std::string>;
  using Printer = std::function<Result<Json>(const std::vector<std::string>& args)>;
  // A printer for "print WHAT" (the app adds model, saves, ...); WHAT must be new.
  void addPrinter(const std::string& what, Printer p);
  // Extra commands (the app adds pick-image); the name must be new.
  using Command = std::function<Status(const std::vector<std::string>& args)>;
  void addCommand(const std::string& name, Command c);

  // A command that waits for something while the frames go on (a network answer, another
  // app's edit). Starting it reads the arguments and returns the probe to ask once a frame
  // (nothing while it waits on, then how the wait ended), the seconds it may take and what to
  // say when they pass. Headless, the runner steps frames until the probe answers, for at most
  // that much real time (the network keeps the real clock); in a window or a page,
  // ScriptPlayer asks the probe between the frames it lets run.
  struct Wait {
    std::function<std::optional<Status>()> poll;
    double seconds = 10;
    std::string failure;
  };
  using WaitCommand = std::function<Result<Wait>(const std::vector<std::string>& args)>;
  void addWait(const std::string& name, WaitCommand start);
  // The wait a line starts, if it names one (nullopt for any other line).
  std::optional<Result<Wait>> startWait(const std::string& line);

  Status run(std::istream& script);
  Status runLine(const std::string& line);

  // Name lookup shared with tests.
  Result<Object*> findObject(const std::string& name) const;
  Result<Component*> findComponentWithOp(const std::string& target, const std::string& op) const;
  Status tap(const std::string& name);
  Status press(const std::string& name);
  Status drag(const std::string& name, float dx, float dy);
  // Two fingers about the object's centre: their distance scaled by `factor`, turned by `degrees`.
  Status twoFingers(const std::string& name, float factor, float degrees);
  void wait(float seconds);
  // Runs frames until `done` says so or `seconds` have passed; false on time-out.
  bool waitUntil(const std::function<bool()>& done, float seconds);

 private:
  // A command, and a printer, with the number of arguments it needs at least; the runner
  // refuses a shorter line before calling it.
  struct CommandEntry {
    size_t minArgs = 0;
    Command run;
  };
  struct PrinterEntry {
    size_t minArgs = 0;
    Printer print;
  };
  void addBuiltins();
  static Status needs(const std::string& cmd, size_t args);
  Status call(const Args& args);
  Status waitUntilShown(const Args& args);
  Status resize(const Args& args);
  Status key(const Args& args);
  Status print(const Args& args);
  Result<Json> bounds(const std::string& what, const std::string& name) const;

  Engine& engine_;
  std::ostream& out_;
  std::map<std::string, PrinterEntry> printers_;
  std::map<std::string, CommandEntry> commands_;
  std::map<std::string, WaitCommand> waits_;
};
