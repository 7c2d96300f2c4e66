#pragma once
// One headless editor screen per test, built from the real scene ("S_Main"), with the design
// model reset before and after, and short ways to reach its canvas, panel and jewel views.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "editor/obj_selectPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "platform/Engine.h"
#include "platform/ScriptRunner.h"

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    util_ItemInfo::resetData();
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-editor-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    engine_ = std::make_unique<Engine>(EngineOptions{.headless = true, .dataDir = dir_});
    registerScenes(*engine_);
    engine_->loadScene("S_Main");
    engine_->step();
    script_ = std::make_unique<ScriptRunner>(*engine_, out_);
    extendScriptRunner(*script_);
  }
  void TearDown() override {
    script_.reset();
    engine_.reset();
    util_ItemInfo::resetData();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  Engine& engine() { return *engine_; }
  obj_tiaraPanel& canvas() { return *engine_->root().findPath("m_tiaraPanelRect/m_obj_tiaraPanel")->get<obj_tiaraPanel>(); }
  obj_selectPanel& panel() { return *engine_->root().child("m_obj_selectPanel")->get<obj_selectPanel>(); }
  Object& obj(const std::string& name) {
    auto o = script_->findObject(name);
    if (!o) throw std::runtime_error(o.error());
    return *o.value();
  }
  bool visible(const std::string& name) { return obj(name).activeInHierarchy(); }
  // Runs script lines and fails the test on the first error.
  void run(const std::string& lines) {
    std::istringstream in(lines);
    Status st = script_->run(in);
    ASSERT_TRUE(st) << st.error();
  }
  void wait(float s) { script_->wait(s); }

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
    structJewel r;
    r.itemID = itemID;
    r.itemColortype = 1;
    r.scale = scale;
    r.rotate = rotate;
    r.pos = pos;
    r.itemColor1 = {1, 1, 1, 1};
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

 private:
  std::string dir_;
  std::unique_ptr<Engine> engine_;
  std::ostringstream out_;
  std::unique_ptr<ScriptRunner> script_;
};
