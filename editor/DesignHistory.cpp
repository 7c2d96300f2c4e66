/*
 * Keeps undo and redo as differences between two captured states. noteEdit and beginGesture
 * capture the state before a change into open_; flush compares it with the state at that moment
 * and pushes the result on done_. Undo and redo both go through carry, which moves a step between
 * the two stacks and has across work out the state to apply. An edit must therefore be announced
 * before it touches the design, or its change is missing from the step.
 */
#include "editor/DesignHistory.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {
// Bit for bit (std::bit_cast is missing from the browser build's library).
// NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared, -0 and NaN included
bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const Color& a, const Color& b) {
  return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}

// Single and Drag edits never join an earlier step through the pause rule.
bool repeats(DesignHistory::Kind k) { return k != DesignHistory::Kind::Single && k != DesignHistory::Kind::Drag; }

// A jewel on the other side of a step that changed it from `here` to `there`: the fields the
// step changed as `there` has them, the others as they are now (another room member may have
// changed them since).
structJewel changedFields(const structJewel& now, const structJewel& here, const structJewel& there) {
  // Starting from `there` means that fields not tested below come from the step. Example: the step
  // moved x from 4 to 10 and left the scale at 1, and someone has since set the scale to 2.
  // Undoing gives x = 4 and keeps the scale at 2.
  structJewel out = there;
  if (same(here.pos.x, there.pos.x)) out.pos.x = now.pos.x;
  if (same(here.pos.y, there.pos.y)) out.pos.y = now.pos.y;
  if (same(here.scale, there.scale)) out.scale = now.scale;
  if (same(here.rotate, there.rotate)) out.rotate = now.rotate;
  if (same(here.itemColor1, there.itemColor1)) out.itemColor1 = now.itemColor1;
  if (same(here.itemColor2, there.itemColor2)) out.itemColor2 = now.itemColor2;
  return out;
}

// If an id occurs twice, the later position wins.
std::unordered_map<int32_t, size_t> indexById(const std::vector<structJewel>& v) {
  std::unordered_map<int32_t, size_t> m;
  m.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) m[v[i].itemAddID] = i;
  return m;
}
}  // namespace

// diff relies on this to notice a change, so a field added to structJewel must be compared here
// too, or an edit to that field alone makes no step.
bool sameJewel(const structJewel& a, const structJewel& b) {
  return a.itemID == b.itemID && a.itemColortype == b.itemColortype && same(a.scale, b.scale) &&
         same(a.pos.x, b.pos.x) && same(a.pos.y, b.pos.y) && same(a.rotate, b.rotate) && a.name == b.name &&
         same(a.itemColor1, b.itemColor1) && same(a.itemColor2, b.itemColor2) && a.indexPos == b.indexPos &&
         a.itemAddID == b.itemAddID;
}

DesignHistory::DesignHistory(std::function<DesignState()> capture, std::function<void(const DesignState&)> apply,
                             std::function<double()> now)
    : capture_(std::move(capture)), apply_(std::move(apply)), now_(std::move(now)) {
  // Tests the members, since the parameters have already been moved from.
  assert(capture_ && apply_ && now_ && "DesignHistory needs a capture, an apply and a clock");
}

void DesignHistory::noteEdit(Kind kind) {
  if (suspended()) return;
  if (holding_) return;  // a drag in progress takes every change into its step
  const double t = now_();
  // The pause is measured from the previous edit, not from the first. Nudges at 0, 0.5 and 1.0 s
  // make one step; another at 1.7 s starts a new one. The early return leaves open_ as it was
  // before the first nudge.
  if (open_ && repeats(kind) && kind == openKind_ && t - lastTime_ <= kPause) {
    lastTime_ = t;
    return;
  }
  flush();
  open_ = capture_();
  openKind_ = kind;
  lastTime_ = t;
}

void DesignHistory::beginGesture() {
  if (suspended()) return;
  flush();
  open_ = capture_();
  openKind_ = Kind::Drag;
  // Set after flush, which clears it.
  holding_ = true;
}

void DesignHistory::endGesture() {
  if (!holding_) return;
  holding_ = false;
  flush();
}

void DesignHistory::flush() {
  if (!open_) return;
  holding_ = false;
  Step s = diff(*open_, capture_());
  open_.reset();
  // A step that changed nothing is dropped here, so a tap without movement doesn't wipe the redo
  // stack in push.
  if (!s.empty()) push(std::move(s));
}

void DesignHistory::suspend() {
  if (suspended_++ > 0) return;
  // Read before flush clears holding_. Only the outermost suspend gets this far; nested ones just
  // raise the count.
  heldAcross_ = holding_;
  flush();
}

void DesignHistory::resume() {
  assert(suspended_ > 0 && "DesignHistory::resume without a suspend before it");
  // The count is tested first, so an inner resume leaves heldAcross_ for the outermost one, which
  // then reopens the drag from a fresh capture.
  if (--suspended_ > 0 || !std::exchange(heldAcross_, false)) return;
  open_ = capture_();
  openKind_ = Kind::Drag;
  holding_ = true;
}

void DesignHistory::push(Step step) {
  // The undone steps followed on from a state that this new edit has left, so they can't be
  // redone.
  undone_.clear();
  done_.push_back(std::move(step));
  while (done_.size() > limit_) done_.pop_front();
}

// Flushing first lets an edit that is still open count. It also ends a run of repeating edits: a
// nudge after this call starts a new step, however soon it comes.
bool DesignHistory::canUndo() {
  flush();
  return !done_.empty();
}

bool DesignHistory::canRedo() {
  flush();
  return !undone_.empty();
}

bool DesignHistory::undo() { return carry(true); }
bool DesignHistory::redo() { return carry(false); }

bool DesignHistory::carry(bool back) {
  // A redo finds nothing if this closes a step with real changes, because push empties undone_.
  flush();
  auto& from = back ? done_ : undone_;
  if (from.empty()) return false;
  Step s = std::move(from.back());
  from.pop_back();
  // Raised so that any noteEdit reached from apply_ is ignored. The step is applied to a fresh
  // capture, not to a stored state, so later changes by others survive.
  ++suspended_;
  apply_(across(capture_(), s, back));
  --suspended_;
  (back ? undone_ : done_).push_back(std::move(s));
  return true;
}

// Drops the open step without comparing it. The suspend count stays, so a resume still to come
// remains matched.
void DesignHistory::clear() {
  open_.reset();
  holding_ = false;
  done_.clear();
  undone_.clear();
}

DesignHistory::Step DesignHistory::diff(const DesignState& a, const DesignState& b) {
  Step s;
  if (!(a.base == b.base)) {
    s.baseBefore = a.base;
    s.baseAfter = b.base;
  }
  if (!(a.back == b.back)) {
    s.backBefore = a.back;
    s.backAfter = b.back;
  }
  if (a.twins != b.twins) {
    s.twinsBefore = a.twins;
    s.twinsAfter = b.twins;
  }
  if (a.remixSource != b.remixSource) {
    s.sourceBefore = a.remixSource;
    s.sourceAfter = b.remixSource;
  }
  const auto inA = indexById(a.jewels), inB = indexById(b.jewels);
  std::vector<int32_t> commonA, commonB;
  for (size_t i = 0; i < a.jewels.size(); ++i) {
    const structJewel& j = a.jewels[i];
    auto it = inB.find(j.itemAddID);
    if (it == inB.end()) {
      s.jewels.push_back({j.itemAddID, j, std::nullopt, int32_t(i), -1});
      continue;
    }
    commonA.push_back(j.itemAddID);
    const structJewel& k = b.jewels[it->second];
    if (!sameJewel(j, k)) s.jewels.push_back({j.itemAddID, j, k, int32_t(i), int32_t(it->second)});
  }
  for (size_t i = 0; i < b.jewels.size(); ++i) {
    const structJewel& j = b.jewels[i];
    if (inA.count(j.itemAddID)) commonB.push_back(j.itemAddID);
    else s.jewels.push_back({j.itemAddID, std::nullopt, j, -1, int32_t(i)});
  }
  // Only jewels present on both sides are compared. Going from 1,2,3 to 1,3 is a plain removal and
  // stores no order; going to 3,1 stores both full lists, removed jewels included, so that these
  // have a rank when they return.
  if (commonA != commonB) {
    for (auto& j : a.jewels) s.orderBefore.push_back(j.itemAddID);
    for (auto& j : b.jewels) s.orderAfter.push_back(j.itemAddID);
  }
  return s;
}

DesignState DesignHistory::across(const DesignState& from, const Step& step, bool toBefore) {
  DesignState to = from;
  if (step.baseBefore) to.base = toBefore ? *step.baseBefore : *step.baseAfter;
  if (step.backBefore) to.back = toBefore ? *step.backBefore : *step.backAfter;
  if (step.twinsBefore) to.twins = toBefore ? *step.twinsBefore : *step.twinsAfter;
  if (step.sourceBefore) to.remixSource = toBefore ? *step.sourceBefore : *step.sourceAfter;
  auto& list = to.jewels;
  // Jewels that exist only on this side go; changed ones take the other side's record.
  std::unordered_map<int32_t, const JewelDiff*> byId;
  for (auto& d : step.jewels) byId[d.id] = &d;
  std::vector<structJewel> kept;
  kept.reserve(list.size() + step.jewels.size());
  for (auto& j : list) {
    auto it = byId.find(j.itemAddID);
    if (it == byId.end()) {
      kept.push_back(j);
      continue;
    }
    const auto& there = toBefore ? it->second->before : it->second->after;
    const auto& here = toBefore ? it->second->after : it->second->before;
    // Without a record on the other side the jewel is left out. With both records, only the fields
    // the step changed are carried over.
    if (there) kept.push_back(here ? changedFields(j, *here, *there) : *there);
  }
  // Jewels that exist only on the other side come back at their places, lowest place first.
  std::vector<const JewelDiff*> arriving;
  for (auto& d : step.jewels) {
    // A jewel the step merely changed, but which has since been deleted, has both records and so
    // is not brought back.
    const bool onOther = toBefore ? (d.before && !d.after) : (d.after && !d.before);
    if (onOther) arriving.push_back(&d);
  }
  // Lowest place first makes each stored index right when it is used. With 1,4 left and 2 and 3
  // returning to places 1 and 2, inserting 2 and then 3 gives 1,2,3,4; the reverse would give
  // 1,2,4,3.
  std::sort(arriving.begin(), arriving.end(),
            [toBefore](auto* x, auto* y) { return toBefore ? x->beforeAt < y->beforeAt : x->afterAt < y->afterAt; });
  for (auto* d : arriving) {
    const size_t at = size_t(std::max(0, toBefore ? d->beforeAt : d->afterAt));
    // A place beyond the end of a list that has since shrunk becomes an append.
    kept.insert(kept.begin() + long(std::min(at, kept.size())), toBefore ? *d->before : *d->after);
  }
  const auto& order = toBefore ? step.orderBefore : step.orderAfter;
  if (!order.empty()) {
    std::unordered_map<int32_t, size_t> rank;
    for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    // Runs after the insertions, so returning jewels are sorted along with the rest.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const structJewel& x, const structJewel& y) { return rank[x.itemAddID] < rank[y.itemAddID]; });
  }
  list = std::move(kept);
  return to;
}

// Counts reserved capacity, not just the elements in use. Memory that the records themselves hold
// elsewhere is not included.
size_t DesignHistory::bytes() const {
  auto stepBytes = [](const Step& s) {
    size_t n = sizeof(Step) + s.jewels.capacity() * sizeof(JewelDiff) +
               (s.orderBefore.capacity() + s.orderAfter.capacity()) * sizeof(int32_t);
    return n;
  };
  size_t n = sizeof(*this);
  for (auto& s : done_) n += stepBytes(s);
  for (auto& s : undone_) n += stepBytes(s);
  return n;
}
