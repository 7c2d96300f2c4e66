/*
 * Turns changes of the design model into at most one pending timer, whose expiry serialises the
 * canvas and compares the text with the last one written. Only a differing text reaches the disk.
 * Reading goes the other way, from file text to a checked record. Nothing is written until arming,
 * and stopping leaves a running timer to expire without effect.
 */
#include "storage/obj_autoSave.h"

#include "editor/DesignModel.h"
#include "platform/Engine.h"
#include "platform/core/Json.h"
#include "storage/DesignForms.h"
#include "storage/DesignRecord.h"
#include "storage/util_SaveData.h"

void obj_autoSave::awake() {
  op("writeNow", [this] { writeNow(); });
  op("forget", [this] { forget(); });
  DesignModel::current().listen(handleAs<Component>(), [this](const DesignChange&) { changed(); });
  engine().whenLeaving(this, [this] { writeNow(); });
}

void obj_autoSave::arm() {
  armed_ = true;
  // Seeding from the parsed record puts the file in the same form as new text, so an unchanged
  // design is not rewritten.
  if (auto s = stored()) last_ = textOf(s.value());
  changed();  // whatever changed before is written too
}

void obj_autoSave::changed() {
  // Changes at 0, 0.4 and 0.9 seconds share one write at 1.0, which reads the canvas only then and
  // so holds all three.
  if (!armed_ || due_) return;
  due_ = true;
  after(kDelay, [this] {
    due_ = false;
    writeNow();
  });
}

std::string obj_autoSave::currentText() const {
  if (!m_obj_tiaraPanel) return {};
  saveItemInfo rec;
  fillRecord(rec, *m_obj_tiaraPanel);
  return textOf(rec);
}

void obj_autoSave::writeNow() {
  if (!armed_ || !m_obj_tiaraPanel) return;
  std::string text = currentText();
  if (text == last_) return;
  // A failed write is tried again at the next change check; the editor goes on either way.
  if (engine().dataDir().writeText(FILENAME_AUTOSAVE, text)) last_ = std::move(text);
}

void obj_autoSave::disarm() {
  // Must come before the flag is cleared, since writeNow does nothing when disarmed.
  writeNow();
  armed_ = false;
}

void obj_autoSave::forget() {
  armed_ = false;
  // Without this, arming again with the same design would find equal text and leave the file
  // absent.
  last_.clear();
  (void)engine().dataDir().remove(FILENAME_AUTOSAVE);
}

Result<std::string> obj_autoSave::keepUnreadable() const {
  return util_SaveData::keepAside(engine().dataDir(), {FILENAME_AUTOSAVE});
}

Result<saveItemInfo> obj_autoSave::stored() const {
  const DataDir& dir = engine().dataDir();
  if (!dir.exists(FILENAME_AUTOSAVE)) return Error{"no kept design"};
  auto text = dir.readText(FILENAME_AUTOSAVE);
  if (!text) return Error{text.error()};
  return parse(text.value());
}

std::string obj_autoSave::textOf(const saveItemInfo& r) {
  Json jewels = Json::array();
  for (int32_t i = 0; i < r.jitemCnt && size_t(i) < r.structJewelArr.size(); ++i)
    jewels.push_back(DesignForms::valuesOf(r.structJewelArr[size_t(i)]));
  Json j = {{"baseID", r.baseID},
            {"basecolorType", r.basecolorType},
            {"baseColors", DesignForms::valuesOf(r)},
            {"jewels", jewels}};
  return j.dump();
}

Result<saveItemInfo> obj_autoSave::parse(const std::string& text) {
  // With exceptions off, malformed text gives a discarded value; wrong types and absent keys below
  // still throw and are caught.
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Error{"the kept design is not JSON"};
  try {
    saveItemInfo r;
    r.isExist = 1;
    r.baseID = j.at("baseID").get<int32_t>();
    r.basecolorType = j.at("basecolorType").get<int32_t>();
    if (Status st = DesignForms::setValues(r, j.at("baseColors").get<std::vector<int32_t>>()); !st)
      return Error{"the kept design's base colours are " + st.error()};
    const Json& jewels = j.at("jewels");
    // Bounds the index into the jewel array, which has kJewelSlots entries.
    if (!jewels.is_array() || jewels.size() > size_t(saveItemInfo::kJewelSlots))
      return Error{"the kept design holds more jewels than a design can"};
    r.jitemCnt = int32_t(jewels.size());
    for (size_t i = 0; i < jewels.size(); ++i) {
      if (Status st = DesignForms::setValues(r.structJewelArr[i], jewels[i].get<std::vector<int32_t>>()); !st)
        return Error{"a kept jewel is " + st.error()};
    }
    if (const std::string p = recordProblem(r); !p.empty()) return Error{p};
    return r;
  } catch (const std::exception& e) {
    return Error{std::string("the kept design is not readable: ") + e.what()};
  }
}
