/*
 * Carries a design between the canvas, the editor's global base settings, the save record and the
 * save slots. Saving goes from doSaveData through fillRecord into a free slot and then to
 * S::saveData, with the slot given back if that fails. Showing has two routes: showPanel2 replaces
 * the design model and has the canvas rebuilt, while setSaveData draws straight onto the canvas it
 * is given. Both routes first pass the record through recordProblem, because their loops index the
 * jewel array by jitemCnt without a further check.
 */
#include "storage/DesignRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/util/util.h"
#include "editor/DesignModel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "storage/util_SaveData.h"

int32_t toFixed(float value) {
  const float p = value * obj_tiaraPanel::SAVE_PRM;
  // The cast is only defined inside the range; a design never comes near its ends.
  if (std::isnan(p)) return 0;
  // 2147483648 is the first float past the range, as the largest 32-bit integer has no exact float
  // of its own; hence >= here. A value of 30000 would give 3000000000 and is held at the maximum.
  if (p >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (p <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(p);
}

// The integer converts to float exactly up to 16777216, that is 167.77216; larger ones may be
// rounded before the division.
float fromFixed(int32_t value) { return float(value) / obj_tiaraPanel::SAVE_PRM2; }

structJewel jewelOf(const saveJewelInfo& w, int32_t indexPos, int32_t itemAddID) {
  structJewel j;
  j.itemID = w.itemID;
  j.itemColortype = w.itemColortype;
  j.scale = fromFixed(w.scale);
  j.pos = {fromFixed(w.posX), fromFixed(w.posY)};
  j.rotate = fromFixed(w.rotate);
  j.itemColor1 = {fromFixed(w.itemColor1_r), fromFixed(w.itemColor1_g), fromFixed(w.itemColor1_b), 1};
  j.itemColor2 = {fromFixed(w.itemColor2_r), fromFixed(w.itemColor2_g), fromFixed(w.itemColor2_b), 1};
  // Neither number is stored in the record: the slot is the position in the list, and the edit id
  // comes from the canvas's running counter, so a jewel shown again gets a new id.
  j.indexPos = indexPos;
  j.itemAddID = itemAddID;
  return j;
}

std::string recordProblem(const saveItemInfo& record) {
  const int32_t n = record.jitemCnt;
  if (n < 0) return "This design cannot be shown:\nits jewel count is negative";
  // The message names the smaller of the two limits: 50 jewels with an array of 40 entries reads
  // "at most 40".
  if (n > util_ItemInfo::MAXItemCnt || size_t(n) > record.structJewelArr.size())
    return "This design cannot be shown:\nit has " + std::to_string(n) + " jewels (at most " +
           std::to_string(std::min<size_t>(util_ItemInfo::MAXItemCnt, record.structJewelArr.size())) + ")";
  return {};
}

namespace {

// True tells the caller to stop. The problem is logged in any case and shown only if the canvas
// has a message panel.
bool refuse(obj_tiaraPanel& canvas, const std::string& problem) {
  if (problem.empty()) return false;
  util::showAppXLog(problem);
  if (canvas.m_obj_msgPanel) canvas.m_obj_msgPanel->openPanl(problem);
  return true;
}

}  // namespace

// The base comes from the editor's globals and only the jewels come from `canvas`, so the result
// is one design only for the canvas those globals describe. The alpha of the colours is not
// stored.
void fillRecord(saveItemInfo& rec, const obj_tiaraPanel& canvas) {
  using M = util_ItemInfo;
  rec.isExist = 1;
  rec.baseID = M::g_baseID;
  rec.basecolorType = M::g_basecolorType;
  rec.baseColor1_r = toFixed(M::g_baseColor1.r);
  rec.baseColor1_g = toFixed(M::g_baseColor1.g);
  rec.baseColor1_b = toFixed(M::g_baseColor1.b);
  rec.baseColor2_r = toFixed(M::g_baseColor2.r);
  rec.baseColor2_g = toFixed(M::g_baseColor2.g);
  rec.baseColor2_b = toFixed(M::g_baseColor2.b);
  rec.baseColor3_r = toFixed(M::g_baseColor3.r);
  rec.baseColor3_g = toFixed(M::g_baseColor3.g);
  rec.baseColor3_b = toFixed(M::g_baseColor3.b);
  const std::vector<structJewel> list = canvas.jewels();
  rec.jitemCnt = int32_t(list.size());
  // The array only grows. Entries past the new count keep older contents, and jitemCnt tells how
  // many are valid.
  if (rec.structJewelArr.size() < list.size()) rec.structJewelArr.resize(list.size());
  for (size_t j = 0; j < list.size(); ++j) {
    util::showAppXLog("doSaveData lCnt " + std::to_string(list.size()) + " " + std::to_string(j));
    const structJewel& s = list[j];
    saveJewelInfo& w = rec.structJewelArr[j];
    w.itemID = s.itemID;
    w.itemColortype = s.itemColortype;
    w.scale = toFixed(s.scale);
    w.rotate = toFixed(s.rotate);
    w.posX = toFixed(s.pos.x);
    w.posY = toFixed(s.pos.y);
    w.itemColor1_r = toFixed(s.itemColor1.r);
    w.itemColor1_g = toFixed(s.itemColor1.g);
    w.itemColor1_b = toFixed(s.itemColor1.b);
    w.itemColor2_r = toFixed(s.itemColor2.r);
    w.itemColor2_g = toFixed(s.itemColor2.g);
    w.itemColor2_b = toFixed(s.itemColor2.b);
  }
}

void doSaveData(obj_tiaraPanel& canvas) {
  using S = util_SaveData;
  // fillRecord takes any number of jewels, so the limit has to be enforced before a slot is
  // touched.
  if (canvas.jewels().size() > size_t(util_ItemInfo::MAXItemCnt)) {
    refuse(canvas, "Save failed");
    return;
  }
  int32_t slot = -1;
  for (int32_t s = 0; s < S::nowMaxSaveCnt; ++s)
    if (S::g_dataExist[size_t(s)] == 0) {
      slot = s;
      break;
    }
  // With every slot taken, nothing is changed or written.
  if (slot < 0) return;
  fillRecord(S::g_saveItemInfoArr[size_t(slot)], canvas);
  // Raised before saveData and lowered again if it fails, so the slot counts as free for the next
  // attempt. The saved count is refreshed only after success.
  S::g_dataExist[size_t(slot)] = 1;
  if (S::saveData()) {
    S::g_saveCnt = S::countExist(S::nowMaxSaveCnt);
  } else {
    util::showAppXLog("doSaveData " + S::lastError());
    S::g_dataExist[size_t(slot)] = 0;
    if (canvas.m_obj_msgPanel) canvas.m_obj_msgPanel->openPanl("Save failed");
  }
}

bool showPanel2(obj_tiaraPanel& canvas, saveItemInfo record) {
  using M = util_ItemInfo;
  // Comes before noteEdit, so a refused record leaves no undo step behind.
  if (refuse(canvas, recordProblem(record))) return false;
  // A load replaces the design as one step that can be undone.
  canvas.noteEdit(DesignHistory::Kind::Single);
  canvas.forgetRememberedScale();
  // Takes the current colour as a copy and replaces only red, green and blue, so the alpha of the
  // present design carries over.
  auto rgb = [](Color c, int32_t r, int32_t g, int32_t b) {
    c.r = fromFixed(r);
    c.g = fromFixed(g);
    c.b = fromFixed(b);
    return c;
  };
  // Read before replace below, which would otherwise already have changed the colours whose alpha
  // is wanted.
  const DesignBase now = DesignModel::current().base();
  const DesignBase base{record.baseID, record.basecolorType,
                        rgb(now.c1, record.baseColor1_r, record.baseColor1_g, record.baseColor1_b),
                        rgb(now.c2, record.baseColor2_r, record.baseColor2_g, record.baseColor2_b),
                        rgb(now.c3, record.baseColor3_r, record.baseColor3_g, record.baseColor3_b)};
  std::vector<structJewel> jewels;
  jewels.reserve(size_t(std::max(record.jitemCnt, 0)));
  for (int32_t i = 0; i < record.jitemCnt; ++i)
    jewels.push_back(jewelOf(record.structJewelArr[size_t(i)], i, canvas.m_addItemID++));
  // The canvas's views, the palette and the twin links follow the model. A design from the
  // gallery (its record has a number) becomes the source of what is made of it.
  DesignModel::current().replace(base, jewels, {}, true, record.infoNo);
  M::m_nowItemCnt = record.jitemCnt;
  canvas.showPanelSub();
  return true;
}

void setSaveData(obj_tiaraPanel& canvas, saveItemInfo record) {
  // A refused record leaves what the canvas shows in place, as clearing starts only after this.
  if (refuse(canvas, recordProblem(record))) return;
  canvas.delAllJWSub2();
  canvas.forgetRememberedScale();
  auto rgb = [](int32_t r, int32_t g, int32_t b) { return Color{fromFixed(r), fromFixed(g), fromFixed(b), 1}; };
  canvas.drawBase(record.baseID, record.basecolorType,
                  rgb(record.baseColor1_r, record.baseColor1_g, record.baseColor1_b),
                  rgb(record.baseColor2_r, record.baseColor2_g, record.baseColor2_b),
                  rgb(record.baseColor3_r, record.baseColor3_g, record.baseColor3_b));
  canvas.m_listJewel.clear();
  for (int32_t j = 0; j < record.jitemCnt; ++j) {
    // These flags are global and describe the main canvas; a preview canvas that set them would
    // mark slots the edited design does not use.
    if (canvas.m_isMain) util_ItemInfo::g_objsExist[size_t(j)] = true;
    const structJewel jewel = jewelOf(record.structJewelArr[size_t(j)], j, canvas.m_addItemID++);
    pref_jewelItemPanel& view = canvas.makeJewelView();
    view.showObj(&canvas, jewel, j);
    view.setWaku(false);
    // Appended in step with the views, so entry j of the list and the view shown with j are the
    // same jewel.
    canvas.m_listJewel.push_back(jewel);
  }
}
