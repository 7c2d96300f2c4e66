/*
 * Keeps the edited design across two stores: util_ItemInfo's statics carry the base, the slot
 * records and the in-use flags, while order_ and twins_ add the drawing order and the links. Reads
 * of the drawing order go through slots(), which reconciles order_ with the flags, so a direct
 * write of the statics shows up on the next read. Writers finish changing both stores before they
 * call notify(), so a listener reads the new state. Changing links alone tells nobody.
 */
#include "editor/DesignModel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/util_ItemInfo.h"

using M = util_ItemInfo;

namespace {
bool inUse(int32_t slot) { return slot >= 0 && slot < M::MAXItemCnt && M::g_objsExist[size_t(slot)]; }

bool near(float a, float b) { return std::fabs(a - b) <= 1e-3f; }
// Alpha is left out of the comparison, so tints that differ only there still match.
bool sameTint(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) <= 1e-5f && std::fabs(a.g - b.g) <= 1e-5f && std::fabs(a.b - b.b) <= 1e-5f;
}
}  // namespace

DesignModel& DesignModel::current() {
  static DesignModel model;
  return model;
}

void DesignModel::listen(const Handle<Component>& owner, Listener fn) { listeners_.emplace_back(owner, std::move(fn)); }

void DesignModel::notify(const DesignChange& c) {
  ++notifying_;
  // A listener may listen itself (a new screen's panel): only those there now are told.
  const size_t n = listeners_.size();
  // Indexing survives a listener that makes the vector grow, where an iterator would dangle.
  for (size_t i = 0; i < n && i < listeners_.size(); ++i)
    if (listeners_[i].first) {
      Listener fn = listeners_[i].second;  // a copy: the call may add listeners
      fn(c);
    }
  // Entries of dead owners go only when the outermost call ends. A listener may change the design
  // and so nest another notify(), and erasing there would shift the indexes the outer loop still
  // uses.
  if (--notifying_ == 0) std::erase_if(listeners_, [](const auto& l) { return !l.first; });
}

std::vector<int32_t> DesignModel::slots() const {
  std::vector<int32_t> out;
  out.reserve(size_t(M::MAXItemCnt));
  std::array<bool, M::MAXItemCnt> seen{};
  for (int32_t s : order_)
    if (inUse(s) && !seen[size_t(s)]) {
      seen[size_t(s)] = true;
      out.push_back(s);
    }
  // With order_ {4, 1} and slots 0, 1 and 4 in use, the result is {4, 1, 0}.
  for (int32_t s = 0; s < M::MAXItemCnt; ++s)
    if (inUse(s) && !seen[size_t(s)]) out.push_back(s);
  return out;
}

std::vector<structJewel> DesignModel::jewels() const {
  std::vector<structJewel> out;
  for (int32_t s : slots()) {
    out.push_back(M::g_structJewelArr[size_t(s)]);
    // Set on the copy, so callers can rely on indexPos whatever the stored record says.
    out.back().indexPos = s;
  }
  return out;
}

int32_t DesignModel::count() const {
  int32_t n = 0;
  for (bool b : M::g_objsExist) n += b ? 1 : 0;
  return n;
}

bool DesignModel::full() const { return count() >= M::MAXItemCnt; }

const structJewel* DesignModel::find(int32_t editId) const {
  if (!editId) return nullptr;
  for (int32_t s = 0; s < M::MAXItemCnt; ++s)
    if (inUse(s) && M::g_structJewelArr[size_t(s)].itemAddID == editId) return &M::g_structJewelArr[size_t(s)];
  return nullptr;
}

DesignBase DesignModel::base() const {
  return {M::g_baseID, M::g_basecolorType, M::g_baseColor1, M::g_baseColor2, M::g_baseColor3};
}

int32_t DesignModel::twinOf(int32_t editId) const {
  auto it = twins_.find(editId);
  if (it == twins_.end() || !find(editId) || !find(it->second)) return 0;
  return it->second;
}

// Each link is stored both ways, so a < b keeps one of the two. The sort is needed because the
// hash map has no fixed order and equal sets of links must compare equal.
TwinPairs DesignModel::twins() const {
  TwinPairs out;
  for (auto [a, b] : twins_)
    if (a < b && twinOf(a) == b) out.emplace_back(a, b);
  std::sort(out.begin(), out.end());
  return out;
}

void DesignModel::setBase(int32_t id, int32_t colorType) {
  M::g_baseID = id;
  M::g_basecolorType = colorType;
  notify({DesignChange::Kind::Base});
}

void DesignModel::setBaseColor(int which, Color c) {
  if (which == 1) M::g_baseColor1 = c;
  else if (which == 2) M::g_baseColor2 = c;
  else if (which == 3) M::g_baseColor3 = c;
  else return;
  notify({DesignChange::Kind::Base});
}

int32_t DesignModel::add(structJewel rec) {
  // Reconciled before the flag is set: a stale entry for the slot about to be filled would
  // otherwise give the new jewel that old place instead of the last.
  order_ = slots();
  if (int32_t(order_.size()) >= M::MAXItemCnt) return -1;
  int32_t slot = 0;
  while (inUse(slot)) ++slot;
  rec.indexPos = slot;
  M::g_structJewelArr[size_t(slot)] = rec;
  M::g_objsExist[size_t(slot)] = true;
  order_.push_back(slot);
  notify({DesignChange::Kind::Added, rec.itemAddID});
  return slot;
}

void DesignModel::edit(int32_t slot, float rotate, float scale, Vec2 pos, Color tint) {
  if (slot < 0 || slot >= M::MAXItemCnt) return;
  structJewel& rec = M::g_structJewelArr[size_t(slot)];
  rec.scale = scale;
  rec.rotate = rotate;
  rec.pos = pos;
  rec.itemColor1 = tint;
  if (inUse(slot)) notify({DesignChange::Kind::Edited, rec.itemAddID});
}

void DesignModel::remove(int32_t slot) {
  if (!inUse(slot)) return;
  const int32_t id = M::g_structJewelArr[size_t(slot)].itemAddID;
  unlink(id);
  M::g_objsExist[size_t(slot)] = false;
  // slots() leaves the removed slot out because its flag is already cleared.
  order_ = slots();
  std::sort(order_.begin(), order_.end());
  notify({DesignChange::Kind::Removed, id});
}

void DesignModel::clear() {
  M::g_structJewelArr = {};
  M::g_objsExist = {};
  M::m_nowItemCnt = 0;
  order_.clear();
  twins_.clear();
  remixSource_ = 0;
  notify({DesignChange::Kind::Cleared});
}

// With drawing order {2, 0, 5}, move(0, 2) lists the records of slots 0, 5, 2 and writes them into
// slots 0, 2, 5. The list holds copies, so overwriting slots on the way loses nothing, and twin
// links hold because they go by edit id.
void DesignModel::move(int32_t from, int32_t to) {
  std::vector<structJewel> list = jewels();
  if (from < 0 || from >= int32_t(list.size())) return;
  to = std::clamp(to, 0, int32_t(list.size()) - 1);
  if (to == from) return;
  const structJewel moved = list[size_t(from)];
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, moved);
  std::vector<int32_t> used;
  used.reserve(list.size());
  for (const structJewel& e : list) used.push_back(e.indexPos);
  std::sort(used.begin(), used.end());
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].indexPos = used[i];
    M::g_structJewelArr[size_t(used[i])] = list[i];
  }
  order_ = used;
  notify({DesignChange::Kind::Reordered, moved.itemAddID});
}

void DesignModel::replace(const DesignBase& base, const std::vector<structJewel>& jewels, const TwinPairs& twins,
                          bool fromRecord, int64_t remixSource) {
  remixSource_ = remixSource;
  M::g_baseID = base.id;
  M::g_basecolorType = base.colorType;
  M::g_baseColor1 = base.c1;
  M::g_baseColor2 = base.c2;
  M::g_baseColor3 = base.c3;
  M::g_objsExist.fill(false);
  order_.clear();
  for (const structJewel& rec : jewels) {
    // A record with a slot out of range is skipped; a link naming its edit id is still stored, but
    // twinOf() checks that both jewels exist.
    if (rec.indexPos < 0 || rec.indexPos >= M::MAXItemCnt) continue;
    M::g_objsExist[size_t(rec.indexPos)] = true;
    M::g_structJewelArr[size_t(rec.indexPos)] = rec;
    order_.push_back(rec.indexPos);
  }
  twins_.clear();
  for (auto [a, b] : twins) link(a, b);
  notify({DesignChange::Kind::Replaced, 0, fromRecord});
}

void DesignModel::reset() {
  M::g_baseID = 10000;
  M::g_basecolorType = 1;
  M::g_baseColor1 = M::defaultBaseColor1();
  M::g_baseColor2 = M::defaultBaseColor2();
  M::g_baseColor3 = M::defaultBaseColor3();
  M::g_jewelcolorType = 1;
  M::g_jewelColor1 = M::defaultJewelColor1();
  M::g_structJewelArr = {};
  M::m_nowItemCnt = 0;
  M::g_objsExist.fill(false);
  order_.clear();
  twins_.clear();
  notify({DesignChange::Kind::Replaced});
}

void DesignModel::link(int32_t a, int32_t b) {
  if (!a || !b || a == b) return;
  // Freeing both ends first keeps links one to one: with 1 and 2 linked, link(2, 3) leaves 1
  // without a twin.
  unlink(a);
  unlink(b);
  twins_[a] = b;
  twins_[b] = a;
}

void DesignModel::unlink(int32_t editId) {
  auto it = twins_.find(editId);
  if (it == twins_.end()) return;
  // Copied out because erase() invalidates the iterator.
  const int32_t other = it->second;
  twins_.erase(it);
  if (auto back = twins_.find(other); back != twins_.end() && back->second == editId) twins_.erase(back);
}

bool DesignModel::mirrors(const structJewel& a, const structJewel& b) {
  if (a.pos.x == 0 || a.itemID != b.itemID || a.itemColortype != b.itemColortype) return false;
  if (!near(a.scale, b.scale) || !near(a.pos.x, 0.0f - b.pos.x) || !near(a.pos.y, b.pos.y)) return false;
  if (!sameTint(a.itemColor1, b.itemColor1)) return false;
  // Angles count modulo a whole turn: 355 and -355 mirror each other, and so do 5 and 355.
  const float sum = std::fmod(std::fabs(a.rotate + b.rotate), 360.0f);
  // fmod leaves a value from 0 up to 360, so a sum a hair short of a whole turn, such as 359.9995,
  // needs the second test.
  return sum <= 1e-3f || sum >= 360.0f - 1e-3f;
}

const structJewel* DesignModel::unlinkedMirrorOf(const structJewel& rec) const {
  for (int32_t s : slots()) {
    const structJewel& other = M::g_structJewelArr[size_t(s)];
    // Comparing edit ids keeps rec from matching itself. Among several candidates the first in
    // drawing order wins.
    if (other.itemAddID == rec.itemAddID || twinOf(other.itemAddID)) continue;
    if (mirrors(rec, other)) return &other;
  }
  return nullptr;
}

void DesignModel::linkMirrors() {
  for (int32_t s : slots()) {
    const structJewel& rec = M::g_structJewelArr[size_t(s)];
    // Starting only from positive x looks at a pair from one side. Links that already hold are
    // kept.
    if (rec.pos.x <= 0 || twinOf(rec.itemAddID)) continue;
    if (const structJewel* other = unlinkedMirrorOf(rec)) link(rec.itemAddID, other->itemAddID);
  }
}
