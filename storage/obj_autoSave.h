#pragma once
// Keeps the design being edited in a file of its own, apart from the six save slots, so that
// it survives a crash or a quit: its base, base colours and jewels (no background, no album
// picture), as fixed-point integers like a save record, written with the data directory's
// crash-safe write about a second after each change. The file is left alone until arm() (it
// may hold a design still to be offered back); forget() deletes it and stops (reset, end of
// the tutorial).
#include <string>

#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/core/Result.h"
#include "storage/saveItemInfo.h"

class obj_autoSave : public Component {
 public:
  static constexpr const char* FILENAME_AUTOSAVE = "FILENAME_AUTOSAVE";
  static constexpr float kDelay = 1.0f;  // seconds from a change to its write, at the most

  const char* typeName() const override { return "obj_autoSave"; }
  void awake() override;
  void update(float dt) override;

  void arm();
  bool armed() const { return armed_; }
  // Writes the design now if it changed since the last write.
  void writeNow();
  void forget();
  // The design in the file, or why there is none that can be shown.
  Result<saveItemInfo> stored() const;
  // The file's text for the canvas's design as it is now.
  std::string currentText() const;

  static std::string textOf(const saveItemInfo& record);
  static Result<saveItemInfo> parse(const std::string& text);

  Handle<obj_tiaraPanel> m_obj_tiaraPanel;

 private:
  bool armed_ = false;
  float since_ = 0;
  std::string last_;
};
