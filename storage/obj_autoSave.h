#pragma once
// Keeps the design being edited in a file of its own, apart from the six save slots, so that
// it survives a crash or a quit: its base, base colours and jewels (no background, no album
// picture), as fixed-point integers like a save record, written with the data directory's
// crash-safe write at most a second after a change of the design model (a timer, which an
// idle window also runs), and at once when the app may end (Engine::whenLeaving). The file is
// left alone until arm() (it may hold a design still to be offered back); disarm() writes the
// last changes and stops, keeping the file (the reset); forget() deletes it and stops (the end
// of the tutorial, a "no" to the restore question).
#include <string>

#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/core/Result.h"
#include "storage/saveItemInfo.h"

class obj_autoSave : public Component {
 public:
  static constexpr const char* FILENAME_AUTOSAVE = "FILENAME_AUTOSAVE";
  static constexpr float kDelay = 1.0f;  // seconds from a change to its write, at the most
  // What the message panel says when the kept design cannot be read (it is copied aside).
  static constexpr const char* kUnreadableText = "Last design load failure";

  const char* typeName() const override { return "obj_autoSave"; }
  void awake() override;

  void arm();
  bool armed() const { return armed_; }
  // Writes the design now if it changed since the last write.
  void writeNow();
  void disarm();
  void forget();
  // A file that exists but cannot be read is copied aside (FILENAME_AUTOSAVE.kept-<time>);
  // the copy's path, or why there is none.
  Result<std::string> keepUnreadable() const;
  // The design in the file, or why there is none that can be shown.
  Result<saveItemInfo> stored() const;
  // The file's text for the canvas's design as it is now.
  std::string currentText() const;

  static std::string textOf(const saveItemInfo& record);
  static Result<saveItemInfo> parse(const std::string& text);

  Handle<obj_tiaraPanel> m_obj_tiaraPanel;

 private:
  // A change of the design: the write comes kDelay seconds after the first change not yet
  // written.
  void changed();
  bool armed_ = false;
  bool due_ = false;
  std::string last_;
};
