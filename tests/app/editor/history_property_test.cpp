// Guards against: an undo or redo that does not give back the design exactly (a jewel's slot,
// edit id, drawing place or float bits, the base or its colours, the background); an edit kind
// that the history does not see; a step that loses the order after a deletion or a reorder; a
// save after an undo that writes other bytes than a save made before the edit; across edits,
// symmetry switched on and off, undo, redo, loads, downloads and restores: views, model and
// what a save writes falling apart, two jewels at one twin's place, or a palette showing
// another base than the design's.
#include <fstream>
#include <random>
#include <sstream>

#include "common/util/util.h"
#include "editor/obj_backColorPanel.h"
#include "platform/Button.h"
#include "platform/ColorPicker.h"
#include "platform/core/PartsCatalogue.h"
#include "storage/DesignRecord.h"
#include "storage/obj_autoSave.h"
#include "storage/util_SaveData.h"
#include "tests/app/editor/EditorFixture.h"

namespace {

class HistoryProperty : public EditorFixture {
 protected:
  obj_backColorPanel& back() { return component<obj_backColorPanel>(); }

  // Everything undo must give back: the model (but the colour of the next jewel, which
  // belongs to the picker), the canvas's list in drawing order, and the background.
  std::string state() {
    Json j = util_ItemInfo::toJson();
    j.erase("jewelColor1");
    Json list = Json::array();
    for (const structJewel& e : canvas().jewels())
      list.push_back({e.itemAddID, e.indexPos, e.itemID, e.scale, e.pos.x, e.pos.y, e.rotate, e.itemColor1.r,
                      e.itemColor1.g, e.itemColor1.b, e.itemColor1.a});
    j["list"] = list;
    const DesignState::Back b = back().layers();
    j["back"] = {b.colour.r, b.colour.g, b.colour.b, b.colour.a, b.pattern.r, b.pattern.a, b.patternID};
    return j.dump();
  }

  // The bytes a save of the current design writes, from an empty table.
  std::string saveBytes() {
    util_SaveData::clearTable();
    doSaveData(canvas());
    // Binary mode keeps the bytes exactly as written, with no newline translation on any platform.
    std::ifstream in(tmp.path() + "/" + util_SaveData::FILENAME_SAVEDATA, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    util_SaveData::clearTable();
    return ss.str();
  }

  pref_jewelItemPanel* pick(std::mt19937& rng) {
    auto vs = views(canvas());
    // With no views, size() - 1 would wrap around to a huge upper bound, so callers get null and
    // must test for it.
    if (vs.empty()) return nullptr;
    return vs[std::uniform_int_distribution<size_t>(0, vs.size() - 1)(rng)];
  }

  void dragTo(pref_jewelItemPanel& v, Vec2 world) {
    // Grabbing at the jewel's own centre leaves no offset between pointer and jewel, so the drop
    // point is where the centre lands.
    const Vec2 from = v.object().worldCentre();
    v.beginDrag({{}, from, from});
    v.drag({{}, (from + world) * 0.5f, from});
    v.drag({{}, world, from});
    v.endDrag({{}, world, from});
  }

  // A record as a load brings it: from a save slot, a gallery download or the kept design (all
  // go through showPanel2), with some jewels in exact mirror pairs.
  saveItemInfo randomRecord(std::mt19937& rng) {
    const PartsCatalogue& parts = PartsCatalogue::shipped();
    const auto& b = parts.bases[std::uniform_int_distribution<size_t>(0, parts.bases.size() - 1)(rng)];
    saveItemInfo r;
    r.baseID = b.id;
    r.basecolorType = b.colorType;
    r.baseColor1_r = int32_t(rng() % 100000);
    r.baseColor3_b = int32_t(rng() % 100000);
    r.jitemCnt = std::uniform_int_distribution<int>(0, 10)(rng);
    for (int i = 0; i < r.jitemCnt; ++i) {
      saveJewelInfo& j = r.structJewelArr[size_t(i)];
      if (i % 2 == 1 && rng() % 2) {  // the mirror of the one before
        j = r.structJewelArr[size_t(i - 1)];
        j.posX = -j.posX;
        j.rotate = -j.rotate;
        continue;
      }
      j.itemID = parts.jewels[size_t(rng() % parts.jewels.size())].id;
      j.itemColortype = 1;
      j.scale = 100000;
      j.posX = int32_t(std::uniform_int_distribution<int>(-700, 700)(rng)) * 100000;
      j.posY = int32_t(std::uniform_int_distribution<int>(-900, 1200)(rng)) * 100000;
      j.rotate = int32_t(rng() % 72) * 500000;
      j.itemColor1_r = 70000;
    }
    return r;
  }

  // What must hold after every step: the views are the model's jewels in drawing order, each
  // showing its record; a save writes exactly the model; a twin's place holds one jewel; the
  // base palette shows the model's base and its colour buttons.
  void expectAgreement(int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::vector<structJewel> model = DesignModel::current().jewels();
    const auto vs = views(canvas());
    ASSERT_EQ(vs.size(), model.size());
    for (size_t i = 0; i < vs.size(); ++i) {
      const structJewel& m = model[i];
      ASSERT_EQ(vs[i]->m_structJewel.itemAddID, m.itemAddID) << "drawing place " << i;
      EXPECT_EQ(vs[i]->m_setIndex, m.indexPos);
      EXPECT_EQ(vs[i]->m_nowSacle, m.scale);
      EXPECT_EQ(vs[i]->m_rotate, m.rotate);
      EXPECT_EQ(vs[i]->object().position.x, m.pos.x);
      EXPECT_EQ(vs[i]->object().position.y, m.pos.y);
      EXPECT_EQ(vs[i]->m_itemImg->tint, m.itemColor1);
    }
    saveItemInfo rec;
    fillRecord(rec, canvas());
    ASSERT_EQ(rec.jitemCnt, int32_t(model.size()));
    EXPECT_EQ(rec.baseID, util_ItemInfo::g_baseID);
    for (size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(rec.structJewelArr[i].itemID, model[i].itemID);
      EXPECT_EQ(rec.structJewelArr[i].posX, toFixed(model[i].pos.x));
      EXPECT_EQ(rec.structJewelArr[i].rotate, toFixed(model[i].rotate));
    }
    for (const structJewel& a : model) {
      const int32_t t = canvas().twinOf(a.itemAddID);
      if (!t) continue;
      int atTwinsPlace = 0;
      for (const structJewel& c : model) atTwinsPlace += c.itemAddID != a.itemAddID && DesignModel::mirrors(a, c);
      EXPECT_LE(atTwinsPlace, 1) << "two jewels at the place of " << a.itemAddID << "'s twin";
    }
    if (panel().m_selectMode == obj_selectPanel::MODE_BASE) {
      for (auto& b : panel().m_pref_selectItembaseArr)
        EXPECT_EQ(b->m_wakuImg->activeSelf(), b->m_itemID == util_ItemInfo::g_baseID) << b->m_itemID;
      EXPECT_EQ(visible("m_colorBtn2"), util_ItemInfo::g_basecolorType >= 2);
      EXPECT_EQ(visible("m_colorBtn3"), util_ItemInfo::g_basecolorType >= 3);
    }
  }

  // One random edit of one of the kinds the editor has.
  void edit(std::mt19937& rng, int kind) {
    auto rnd = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    auto count = [&] { return std::uniform_int_distribution<int>(1, 6)(rng); };
    const PartsCatalogue& parts = PartsCatalogue::shipped();
    obj_tiaraPanel& c = canvas();
    // Null for the adding kinds, and for any other kind when the canvas is empty.
    pref_jewelItemPanel* v = kind <= 1 ? nullptr : pick(rng);
    if (v) c.setSelect(v);
    switch (kind) {
      case 0:
      case 1: {
        const auto& it = parts.jewels[std::uniform_int_distribution<size_t>(0, parts.jewels.size() - 1)(rng)];
        panel().doSelect(it.id, 10, it.colorType, it.scale);
        break;
      }
      case 2:
        if (v) c.onDelBtn();
        break;
      case 3:
        // World y -420 is layer y (-420 - 580) / 0.6 = -1667, well under the bound near -1130, so
        // this drop deletes the jewel.
        if (v) dragTo(*v, {rnd(-300, 300), -420});
        break;  // off the bottom
      case 4:
        // World y 0 to 1100 is layer y -967 to 867, above the delete bound, so this is a plain
        // move.
        if (v) dragTo(*v, {rnd(-420, 420), rnd(0, 1100)});
        break;
      case 5: {
        void (obj_tiaraPanel::*ops[])() = {&obj_tiaraPanel::onupBtn, &obj_tiaraPanel::ondownBtn,
                                           &obj_tiaraPanel::onLeftBtn, &obj_tiaraPanel::onRightBtn};
        auto op = ops[std::uniform_int_distribution<int>(0, 3)(rng)];
        // No test of v here: on an empty canvas the presses run with nothing selected and must
        // leave neither a change nor a history step. Up to six presses follow with no time passing
        // between them, and they have to group into one step.
        for (int i = count(); i > 0; --i) (c.*op)();
        break;
      }
      case 6:
        // The direction is drawn once per edit, so the presses cannot cancel each other out.
        for (int i = count(), up = int(rng() % 2); i > 0; --i) up ? c.onzoomBtn() : c.onpannBtn();
        break;
      case 7:
        for (int i = count(), ccw = int(rng() % 2); i > 0; --i) ccw ? c.onRRoBtn() : c.onLRoBtn();
        break;
      case 8:
        for (int i = count(); i > 0; --i) c.doColor({rnd(0, 1), rnd(0, 1), rnd(0, 1), 1});
        break;
      case 9:
        // One draw in four clears, about 1 edit in 68, so the canvas has time to fill up between
        // clears.
        if (rng() % 4 == 0) obj("delAllJW").get<Button>()->click();
        break;
      case 10: {
        const auto& b = parts.bases[std::uniform_int_distribution<size_t>(0, parts.bases.size() - 1)(rng)];
        panel().doSelect(b.id, 1, b.colorType, 1.0f);
        break;
      }
      case 11: {
        // Gives a mode from 1 to g_basecolorType, which must not be zero here; a base with three
        // colours gives 1, 2 or 3.
        panel().m_nowColorMode = 1 + int(rng() % uint32_t(util_ItemInfo::g_basecolorType));
        for (int i = count(); i > 0; --i) {
          panel().m_colorPicker->setColor({rnd(0, 1), rnd(0, 1), rnd(0, 1), 1});
          panel().doColorPick();
        }
        break;
      }
      case 12: {
        ColorPicker& p = rng() % 2 ? *back().m_colorPicker : *back().m_colorPicker2;
        for (int i = count(); i > 0; --i) {
          p.setColor({rnd(0, 1), rnd(0, 1), rnd(0, 1), rnd(0.2f, 1)});
          // The handler has to match the picker that was set, since each one serves its own layer.
          if (&p == back().m_colorPicker.get()) back().doColorPick();
          else back().doColorPick2();
        }
        break;
      }
      case 13:
        back().doSelectItem(
            parts.patterns[std::uniform_int_distribution<size_t>(0, parts.patterns.size() - 1)(rng)].id);
        break;
      case 14: {
        if (rng() % 3) break;
        saveItemInfo r;
        r.baseID = parts.bases[0].id;
        r.basecolorType = 3;
        r.baseColor1_r = int32_t(rng() % 100000);
        r.baseColor2_g = 50000;
        // Zero is included, so an empty design is loaded too.
        r.jitemCnt = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int i = 0; i < r.jitemCnt; ++i) {
          saveJewelInfo& j = r.structJewelArr[size_t(i)];
          j.itemID = parts.jewels[size_t(i) % parts.jewels.size()].id;
          j.scale = 100000;
          // Record fields are integers holding the value times 100000: a position of 700 is stored
          // as 70000000, a scale of 1 as 100000. The turns below run from 0 to 71 * 5 = 355
          // degrees.
          j.posX = int32_t(rnd(-700, 700) * 100000);
          j.posY = int32_t(rnd(-900, 1200) * 100000);
          j.rotate = int32_t(rng() % 72) * 500000;
          j.itemColor1_r = 70000;
        }
        showPanel2(c, r);
        break;
      }
      case 15:
        if (v) c.onDuplicateBtn();
        break;
      case 16: {
        void (obj_tiaraPanel::*ops[])() = {&obj_tiaraPanel::onForwardBtn, &obj_tiaraPanel::onBackwardBtn,
                                           &obj_tiaraPanel::onFrontBtn, &obj_tiaraPanel::onToBackBtn};
        if (v) (c.*ops[std::uniform_int_distribution<int>(0, 3)(rng)])();
        break;
      }
      default:
        break;
    }
  }
};

TEST_F(HistoryProperty, FiveHundredRandomEditsUndoToTheFirstDesignAndRedoToTheLast) {
  LocalClock::pin(util::GetUnixTime(2026, 5, 1, 12, 0, 0));
  canvas().history()->setLimit(1000);
  std::mt19937 rng(20261223);
  std::vector<std::string> states{state()};
  int saveChecks = 0;
  for (int n = 0; n < 500; ++n) {
    const int kind = std::uniform_int_distribution<int>(0, 16)(rng);
    const bool checkSave = n % 20 == 7;
    const std::string bytesBefore = checkSave ? saveBytes() : "";
    edit(rng, kind);
    // A pause longer than the grouping window, and past the rebuild after a deletion.
    engine().step(float(DesignHistory::kPause) + 0.1f);
    const std::string now = state();
    if (now == states.back()) continue;
    states.push_back(now);
    if (checkSave) {
      ASSERT_TRUE(canvas().history()->undo());
      EXPECT_EQ(state(), states[states.size() - 2]) << "edit " << n << " of kind " << kind;
      EXPECT_EQ(saveBytes(), bytesBefore) << "edit " << n << " of kind " << kind;
      ASSERT_TRUE(canvas().history()->redo());
      ASSERT_EQ(state(), now);
      ++saveChecks;
    }
  }
  EXPECT_GT(states.size(), 300u) << "most edits change the design";
  EXPECT_GT(saveChecks, 15);
  canvas().history()->flush();
  EXPECT_EQ(canvas().history()->size(), states.size() - 1) << "one step per edit";

  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(canvas().history()->undo()) << "step " << i;
    ASSERT_EQ(state(), states[i - 1]) << "undo of step " << i;
  }
  EXPECT_FALSE(canvas().history()->undo());
  EXPECT_EQ(state(), states.front());
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(canvas().history()->redo()) << "step " << i;
    ASSERT_EQ(state(), states[i]) << "redo of step " << i;
  }
  EXPECT_FALSE(canvas().history()->redo());
  // The views follow the list: one per jewel, in list order.
  auto vs = views(canvas());
  ASSERT_EQ(vs.size(), canvas().jewels().size());
  for (size_t i = 0; i < vs.size(); ++i) EXPECT_EQ(vs[i]->m_structJewel.itemAddID, canvas().jewels()[i].itemAddID);
}

TEST_F(HistoryProperty, AThousandMixedStepsKeepViewsModelSaveTwinsAndPaletteInAgreement) {
  LocalClock::pin(util::GetUnixTime(2026, 5, 1, 12, 0, 0));
  std::mt19937 rng(20270102);
  int loads = 0, undos = 0, toggles = 0;
  for (int n = 0; n < 1000; ++n) {
    const int kind = std::uniform_int_distribution<int>(0, 21)(rng);
    if (kind <= 1) {
      // Jewels are pressed on the jewel palette, as a user does, and the base palette comes back.
      panel().onNextBtn();
      edit(rng, kind);
      panel().onBackBtn();
    } else if (kind <= 16) {
      edit(rng, kind);
    } else if (kind == 17) {
      canvas().onSymmetryBtn();
      ++toggles;
    } else if (kind == 18 || kind == 19) {
      kind == 18 ? canvas().onUndoBtn() : canvas().onRedoBtn();
      ++undos;
    } else if (kind == 20) {
      if (rng() % 2) showPanel2(canvas(), randomRecord(rng));  // a slot or a download
      ++loads;
    } else {
      // The kept design, as the restore question's yes takes it.
      saveItemInfo r = randomRecord(rng);
      auto kept = obj_autoSave::parse(obj_autoSave::textOf(r));
      ASSERT_TRUE(kept) << kept.error();
      showPanel2(canvas(), kept.value());
      ++loads;
    }
    engine().step(0.15f);  // past the rebuild after a deletion
    expectAgreement(n);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(loads, 50);
  EXPECT_GT(undos, 50);
  EXPECT_GT(toggles, 30);
}

}  // namespace
