// The edit history: undoing (and redoing) a clear of 100 jewels on the real editor screen, and
// the memory the history holds after 200 steps of ordinary edits (nudges, scales, turns, tints
// and drags of single jewels, with adds and a few deletions), as a counter in bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/App.h"
#include "editor/obj_selectPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "platform/Engine.h"
#include "storage/util_SaveData.h"

namespace {

// Both benchmarks share one headless engine, built on the first call with its data directory
// created and its scenes registered, and kept until the program ends. Because its state outlives a
// benchmark, each begins with freshEditor, adds jewels through the palette and then works the
// panel's own edit and undo calls. Frames advance only when step is called, so the benchmarks
// decide when pauses pass and removed views go.
Engine& engine() {
  static std::unique_ptr<Engine> e = [] {
    const std::string dir = (std::filesystem::temp_directory_path() / "lumi-history-bench").string();
    std::filesystem::create_directories(dir);
    EngineOptions o;
    o.headless = true;
    o.dataDir = dir;
    auto eng = std::make_unique<Engine>(o);
    registerScenes(*eng);
    return eng;
  }();
  return *e;
}

// The item data is reset before S_Main loads. The panel belongs to that loaded scene, so fetch it
// again after another call rather than keep the old reference.
obj_tiaraPanel& freshEditor() {
  Engine& e = engine();
  util_ItemInfo::resetData();
  util_SaveData::g_TtrEnd = 2;
  e.loadScene("S_Main");
  e.step();
  e.step();
  return *e.root().findPath("m_stage/m_tiaraPanelRect/m_obj_tiaraPanel")->get<obj_tiaraPanel>();
}

obj_selectPanel& palette() { return *engine().root().child("m_obj_selectPanel")->get<obj_selectPanel>(); }

void BM_UndoClearOf100Jewels(benchmark::State& state) {
  obj_tiaraPanel& c = freshEditor();
  // The part ids run from 100000 to 100019, five jewels of each.
  for (int i = 0; i < 100; ++i) palette().doSelect(100000 + i % 20, 10, 1, 1.0f);
  engine().step(1);
  c.delAllJW();
  c.history()->flush();
  for (auto _ : state) {
    c.onUndoBtn();  // 100 jewels back, views and all
    benchmark::DoNotOptimize(util_ItemInfo::m_nowItemCnt);
    state.PauseTiming();
    if (util_ItemInfo::m_nowItemCnt != 100) state.SkipWithError("the undo did not bring back 100 jewels");
    // Redoing the clear, untimed, empties the design again so that the next pass undoes the same
    // step.
    c.onRedoBtn();
    engine().step();  // the removed views go at the end of the frame
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoClearOf100Jewels)->Unit(benchmark::kMillisecond);

void BM_HistoryMemoryAfter200Steps(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    obj_tiaraPanel& c = freshEditor();
    for (int i = 0; i < 60; ++i) palette().doSelect(100000 + i % 20, 10, 1, 1.0f);
    c.history()->clear();
    state.ResumeTiming();
    // The history's size ends the loop, not n, because some turns make no edit.
    for (int n = 0; c.history()->size() < 200; ++n) {
      engine().step(float(DesignHistory::kPause) + 0.1f);
      pref_jewelItemPanel* v = c.selected();
      switch (n % 7) {
        case 0:
          c.onupBtn();
          c.onupBtn();
          break;
        case 1:
          c.onzoomBtn();
          break;
        case 2:
          c.onRRoBtn();
          break;
        case 3:
          // Red follows n: 0.3 at n = 3, 0 at n = 10, 0.7 at n = 17.
          c.doColor({float(n % 10) / 10, 0.5f, 0.5f, 1});
          break;
        case 4:
          if (v) {
            const Vec2 at = v->object().worldCentre();
            v->beginDrag({{}, at, at});
            v->drag({{}, at + Vec2{30, 20}, at});
            v->endDrag({{}, at + Vec2{30, 20}, at});
          }
          break;
        case 5:
          palette().doSelect(100001, 10, 1, 1.0f);
          break;
        case 6:
          // Deletes at n = 6, 41, 76 and so on, one in five of these turns.
          if (n % 35 == 6 && v) v->doDel();
          break;
      }
      if (!c.selected() && !c.jewels().empty()) engine().step(0.2f);
      if (!c.selected()) {
        // With nothing selected, the last jewel not being destroyed ends up selected, as each
        // setSelect replaces the one before.
        for (auto& ch : c.m_Rect_jewePanel->children())
          if (auto* j = ch->destroying() ? nullptr : ch->get<pref_jewelItemPanel>()) c.setSelect(j);
      }
      c.history()->flush();
    }
    // Overwritten on each iteration, so the counters report the last one.
    bytes = c.history()->bytes();
  }
  state.counters["history_bytes"] = double(bytes);
  state.counters["bytes_per_step"] = double(bytes) / 200;
}
BENCHMARK(BM_HistoryMemoryAfter200Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
