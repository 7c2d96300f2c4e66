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
  // The live jewel views of a canvas, in drawing order.
  static std::vector<pref_jewelItemPanel*> views(obj_tiaraPanel& c) {
    std::vector<pref_jewelItemPanel*> out;
    for (auto& ch : c.m_Rect_jewePanel->children())
      if (!ch->destroying())
        if (auto* v = ch->get<pref_jewelItemPanel>()) out.push_back(v);
    return out;
  }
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
  // The canvas's list entry of a view.
  const structJewel* entry(const pref_jewelItemPanel& v) {
    for (auto& e : canvas().m_listJewel)
      if (e.itemAddID == v.m_structJewel.itemAddID) return &e;
    return nullptr;
  }
};
