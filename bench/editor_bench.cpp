// Editor benchmarks, each paired with a plain SDL loop that draws exactly the quads our
// renderer drew for the same frame (same textures, same vertices, same count, straight
// SDL_RenderGeometry calls), in the same process and on the same SDL renderer.
//
// The quads are captured by interposing SDL_RenderGeometry and SDL_RenderSetClipRect: the
// engine is linked statically into this binary, so its calls resolve to the definitions below,
// which record while asked to and always forward to SDL.
//
// LUMI_BENCH_WINDOW=1 runs in a window (bench/run.sh sets it when a display is available);
// otherwise headless, on the software renderer.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/App.h"
#include "editor/EditorLayouts.h"
#include "editor/obj_selectPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "editor/pref_jewelItemPanel.h"
#include "editor/util_ItemInfo.h"
#include "gallery/obj_networkPanel.h"
#include "gallery/pref_networkPanel.h"
#include "platform/Engine.h"

namespace {

struct Call {
  SDL_Texture* texture = nullptr;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  bool isClip = false;
  std::optional<SDL_Rect> clip;
};
bool g_recording = false;
std::vector<Call> g_calls;

using GeometryFn = int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int);
using ClipFn = int (*)(SDL_Renderer*, const SDL_Rect*);
GeometryFn realGeometry() {
  static auto fn = reinterpret_cast<GeometryFn>(dlsym(RTLD_NEXT, "SDL_RenderGeometry"));
  return fn;
}
ClipFn realClip() {
  static auto fn = reinterpret_cast<ClipFn>(dlsym(RTLD_NEXT, "SDL_RenderSetClipRect"));
  return fn;
}

}  // namespace

extern "C" int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx,
                                  int ni) {
  if (g_recording) {
    Call c;
    c.texture = t;
    c.vertices.assign(v, v + nv);
    if (idx) c.indices.assign(idx, idx + ni);
    g_calls.push_back(std::move(c));
  }
  return realGeometry()(r, t, v, nv, idx, ni);
}

extern "C" int SDL_RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
  if (g_recording) {
    Call c;
    c.isClip = true;
    if (rect) c.clip = *rect;
    g_calls.push_back(std::move(c));
  }
  return realClip()(r, rect);
}

namespace {

bool windowMode() {
  const char* w = std::getenv("LUMI_BENCH_WINDOW");
  return w && std::string(w) == "1";
}

// One engine for the whole run: the engine allows one at a time and SDL set-up is not what we
// measure.
Engine& engine() {
  static std::unique_ptr<Engine> e = [] {
    const std::string dir = (std::filesystem::temp_directory_path() / "lumi-editor-bench").string();
    std::filesystem::create_directories(dir);
    // Frame times, not the display's refresh rate: no waiting for vertical sync.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    EngineOptions o;
    o.headless = !windowMode();
    o.dataDir = dir;
    auto eng = std::make_unique<Engine>(o);
    registerScenes(*eng);
    // The canvas alone, at the main screen's path.
    eng->registerScene("B_Canvas", [](Object& root) {
      Object& view = root.addChild("m_stage").addChild("m_tiaraPanelRect");
      view.position = {0, 580, 0};
      view.scale = {0.6f, 0.6f, 1};
      buildTiaraCanvas(view, "m_obj_tiaraPanel", true);
    });
    return eng;
  }();
  return *e;
}

void frame(Engine& e) {
  e.step();
  e.render();
  e.present();
}

void loadScene(const std::string& name) {
  Engine& e = engine();
  util_ItemInfo::resetData();
  e.loadScene(name);
  e.step();
  e.step();
}

obj_tiaraPanel& mainCanvas() {
  return *engine().root().findPath("m_stage/m_tiaraPanelRect/m_obj_tiaraPanel")->get<obj_tiaraPanel>();
}

// Jewels of assorted kinds spread over the jewel layer, as a user would place them.
void placeJewels(obj_tiaraPanel& c, int n) {
  for (int i = 0; i < n; ++i) {
    c.addJewel(100000 + i % 20, 1, 1.0f, {0.8f, 0.3f, 0.5f, 1});
    if (auto* v = c.selected()) v->object().position = {-700.0f + (i % 10) * 155, 600.0f - (i / 10) * 130, 0};
  }
  c.offWaku();
}

// Draws one frame while recording its quads, after warm-up frames have made every texture.
std::vector<Call> capture() {
  Engine& e = engine();
  for (int i = 0; i < 3; ++i) frame(e);
  g_calls.clear();
  g_recording = true;
  e.render();
  g_recording = false;
  e.present();
  return std::move(g_calls);
}

void replay(const std::vector<Call>& calls) {
  Engine& e = engine();
  SDL_Renderer* r = e.renderer().sdl();
  SDL_SetRenderDrawColor(r, 26, 20, 36, 255);
  realClip()(r, nullptr);
  SDL_RenderClear(r);
  for (const Call& c : calls) {
    if (c.isClip) realClip()(r, c.clip ? &*c.clip : nullptr);
    else
      realGeometry()(r, c.texture, c.vertices.data(), int(c.vertices.size()),
                     c.indices.empty() ? nullptr : c.indices.data(), int(c.indices.size()));
  }
  e.present();
}

void setCounters(benchmark::State& s, const std::vector<Call>& calls) {
  s.counters["draw_calls"] = double(calls.size());
  s.counters["window"] = windowMode() ? 1 : 0;
}

// (a) The rebuild of 99 jewel views after a deletion at 100 jewels, alone: the deletion and
// its removal at the end of the frame are not timed; the rebuild from the model and the next
// frame's start of the new views are. The baseline is a raw frame of the same screen.
void BM_DeleteAndRebuild99(benchmark::State& s) {
  loadScene("S_Main");
  obj_tiaraPanel& c = mainCanvas();
  placeJewels(c, 100);
  Engine& e = engine();
  frame(e);  // every texture made once, outside the timing
  for (auto _ : s) {
    s.PauseTiming();
    c.m_Rect_jewePanel->children().back()->get<pref_jewelItemPanel>()->doDel();
    e.step();  // the removed views go at the end of this frame
    s.ResumeTiming();
    c.showPanel();
    e.step();
    s.PauseTiming();
    placeJewels(c, 1);
    s.ResumeTiming();
  }
  s.counters["views"] = double(c.jewels().size());
}

void BM_DeleteAndRebuild99_PlainSDL(benchmark::State& s) {
  loadScene("S_Main");
  placeJewels(mainCanvas(), 99);
  const auto calls = capture();
  for (auto _ : s) replay(calls);
  setCounters(s, calls);
}

// (b) A frame of the canvas alone with 100 jewels.
void BM_Frame100Jewels(benchmark::State& s) {
  loadScene("B_Canvas");
  placeJewels(mainCanvas(), 100);
  const auto calls = capture();
  for (auto _ : s) frame(engine());
  setCounters(s, calls);
}

void BM_Frame100Jewels_PlainSDL(benchmark::State& s) {
  loadScene("B_Canvas");
  placeJewels(mainCanvas(), 100);
  const auto calls = capture();
  for (auto _ : s) replay(calls);
  setCounters(s, calls);
}

// A gallery design of `n` jewels, as a list reply brings it.
saveItemInfo galleryDesign(int n) {
  saveItemInfo r;
  r.isExist = 1;
  r.baseID = 10002;
  r.basecolorType = 3;
  r.baseColor1_r = r.baseColor2_g = r.baseColor3_b = 80000;
  r.jitemCnt = n;
  for (int i = 0; i < n; ++i) {
    saveJewelInfo& j = r.structJewelArr[size_t(i)];
    j.itemID = 100000 + i % 20;
    j.itemColortype = 1;
    j.scale = 100000;
    j.posX = (-600 + (i % 8) * 170) * 100000;
    j.posY = (400 - (i / 8) * 150) * 100000;
    j.itemColor1_r = j.itemColor1_g = j.itemColor1_b = 90000;
  }
  return r;
}

// (c) A frame of the whole editor screen: the palettes, the picker, the move buttons, a design
// of 100 jewels, and the gallery over it with its six previews.
void editorScreen() {
  loadScene("S_Main");
  auto* panel = engine().root().child("m_obj_selectPanel")->get<obj_selectPanel>();
  panel->onNextBtn();
  placeJewels(mainCanvas(), 100);
  mainCanvas().setSelect(mainCanvas().m_Rect_jewePanel->children().back()->get<pref_jewelItemPanel>());
  auto* gallery = engine().root().findDeep("m_obj_networkPanel")->get<obj_networkPanel>();
  gallery->object().setActive(true);
  for (int i = 0; i < obj_networkPanel::PAGEITEMCNT; ++i)
    if (auto& entry = gallery->m_pref_networkPanelArr[size_t(i)]) entry->showItem(i, galleryDesign(24));
}

void BM_EditorScreenFrame(benchmark::State& s) {
  editorScreen();
  const auto calls = capture();
  for (auto _ : s) frame(engine());
  setCounters(s, calls);
}

void BM_EditorScreenFrame_PlainSDL(benchmark::State& s) {
  editorScreen();
  const auto calls = capture();
  for (auto _ : s) replay(calls);
  setCounters(s, calls);
}

}  // namespace

BENCHMARK(BM_DeleteAndRebuild99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAndRebuild99_PlainSDL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame100Jewels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame100Jewels_PlainSDL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorScreenFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorScreenFrame_PlainSDL)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
