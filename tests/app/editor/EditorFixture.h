#pragma once
// The editor screen of the editor tests: the shared headless screen (tests/support/AppScreen.h)
// on S_Main with the tutorial done, and short ways to reach the palette panel and the
// jewel views, add jewels, and read the design model's slots.
#include <string>
#include <vector>

#include "editor/obj_selectPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "tests/support/AppScreen.h"
#include "tests/support/SampleRecords.h"

class EditorFixture : public lumitest::AppScreen {
 protected:
  EditorFixture() : AppScreen({.tutorial = 2}) {}

  obj_selectPanel& panel() { return *engine_->root().child("m_obj_selectPanel")->get<obj_selectPanel>(); }
  pref_jewelItemPanel& view(int slot) { return *obj("jewel_slot" + std::to_string(slot)).get<pref_jewelItemPanel>(); }
  // Adds a jewel as the palette does, with colour button 1's tint.
  pref_jewelItemPanel& add(int itemID = 100000, float scale = 1.0f) {
    panel().doSelect(itemID, 10, 1, scale);
    return *canvas().selected();
  }
  // A jewel shown from a record, so a test can start it at any scale, angle or place.
  pref_jewelItemPanel& addRecord(float scale, float rotate, Vec2 pos, int itemID = 100000) {
    structJewel r = lumitest::sampleJewel(itemID, 1, scale, rotate, pos, {1, 1, 1, 1});
    canvas().addItem(r);
    return *canvas().selected();
  }
  static structJewel& slot(int i) { return util_ItemInfo::g_structJewelArr[size_t(i)]; }
  static int usedSlots() {
    int n = 0;
    for (bool b : util_ItemInfo::g_objsExist) n += b;
    return n;
  }
  // The model's record of a view.
  static const structJewel* entry(const pref_jewelItemPanel& v) {
    return DesignModel::current().find(v.m_structJewel.itemAddID);
  }
};
