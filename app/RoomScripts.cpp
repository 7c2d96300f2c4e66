/*
 * Adds script commands that drive and inspect a shared room. Commands look up the editor screen's
 * session and start an action; waits hand the runner a check that it repeats until it gives a
 * result or the time is up; printers return the state as JSON. A usual script creates or joins a
 * room, waits to be in it, makes edits with room-fuzz, waits with room-settle, then prints the
 * design. Nothing keeps a pointer to the screen or session between checks: each looks them up
 * again, since either may be gone by then.
 */
#include "app/RoomScripts.h"

#include <chrono>
#include <random>
#include <thread>

#include "app/go_Main.h"
#include "editor/DesignModel.h"
#include "editor/pref_jewelItemPanel.h"
#include "platform/ScriptRunner.h"
#include "platform/WebSocket.h"
#include "platform/core/PartsCatalogue.h"
#include "room/RoomEditor.h"
#include "room/RoomMember.h"

namespace {
using Clock = std::chrono::steady_clock;

// Null whenever the root has no go_Main, so callers have to test it.
go_Main* screen() { return Engine::current().root().get<go_Main>(); }
RoomSession* session() {
  go_Main* m = screen();
  return m ? m->room().m_session.get() : nullptr;
}

const char* stateName(RoomSession::State s) {
  switch (s) {
    case RoomSession::State::kIdle:
      return "idle";
    case RoomSession::State::kCreating:
      return "creating";
    case RoomSession::State::kConnecting:
      return "connecting";
    case RoomSession::State::kIn:
      return "in";
    case RoomSession::State::kReconnecting:
      return "reconnecting";
  }
  // Reached only by a value outside the enum. Leaving out a default lets the compiler warn when a
  // new state has no name here.
  return "?";
}

// Runs frames for `ms` real milliseconds, giving the network the time between them.
void runFor(ScriptRunner& runner, double ms) {
  const auto end = Clock::now() + std::chrono::duration<double, std::milli>(ms);
  // The test comes last, so even a delay of 0 runs one frame. The short sleep stands in when
  // waitForWebSockets returns false, which keeps the loop from spinning.
  do {
    runner.wait(1.0f / 60);
    if (!waitForWebSockets(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (Clock::now() < end);
}

Result<double> number(const std::string& s, const char* what) {
  try {
    size_t used = 0;
    const double v = std::stod(s, &used);
    // stod stops at the first character it cannot use, so "12abc" gives used = 2 against a size of
    // 5 and is refused. Text with no number, or one out of range, throws and ends in the same
    // error.
    if (used == s.size()) return v;
  } catch (const std::exception&) {
  }
  return Error{std::string(what) + " must be a number, not \"" + s + "\""};
}

// One random edit of the design through the editor's own operations, as a person would make
// it: most of them on the first few jewels, so that members often change the same one.
class Fuzzer {
 public:
  // A seed repeats its choices only while the design offers the same counts to choose from, so
  // edits arriving from other members can change the course of a run. The standard distributions
  // may also differ between libraries.
  explicit Fuzzer(uint32_t seed) : rng_(seed) {}

  void step(go_Main& m) {
    obj_tiaraPanel* canvas = m.m_obj_tiaraPanel.get();
    if (!canvas) return;
    const PartsCatalogue& cat = PartsCatalogue::shipped();
    DesignModel& model = DesignModel::current();
    // A copy, so the pick and the counts below refer to the design as it was before this step.
    const std::vector<structJewel> jewels = model.jewels();
    // Select a jewel first: one of the first three half the time.
    if (!jewels.empty()) {
      // With ten jewels, each of the first three is picked with a chance of 1/6 + 1/20, about 22%,
      // and each of the others with 5%.
      const size_t pick = coin(0.5) ? below(std::min<size_t>(3, jewels.size())) : below(jewels.size());
      if (pref_jewelItemPanel* v = canvas->viewOf(jewels[pick].itemAddID)) canvas->setSelect(v);
    }
    // Below four jewels only kinds 0 to 2 come up, so the design grows before anything is moved or
    // deleted. From four on there are twenty kinds: adding has three of them, deleting two, and 3
    // and 19 have no case of their own and fall to the down button in default.
    const int kind = int(below(jewels.size() < 4 ? 3 : 20));
    // Read after the selection above, and null if nothing is selected.
    pref_jewelItemPanel* sel = canvas->selected();
    switch (kind) {
      case 0:
      case 1:
      case 2: {  // add from the palette
        const CatalogueItem& j = cat.jewels[below(cat.jewels.size())];
        if (m.m_obj_selectPanel) m.m_obj_selectPanel->doSelect(j.id, 10, j.colorType, j.scale);
        break;
      }
      case 4:  // drag
        if (sel) {
          // Moving a jewel this way does not go through a button operation, so the edit is noted
          // by hand, before the change. Cases 15 and 16 keep the same order.
          canvas->noteEdit(DesignHistory::Kind::Drag);
          const structJewel& r = sel->m_structJewel;
          // The current values come from the model, not from the view's own record; if the jewel
          // is no longer there, nothing moves.
          const structJewel* now = model.find(r.itemAddID);
          // Only the position is new, x from -300 to 299 and y from -200 to 199; the other values
          // are passed back as they are.
          if (now)
            canvas->jewelInfoChg(now->indexPos, now->rotate, now->scale,
                                 {float(int(below(600)) - 300), float(int(below(400)) - 200)}, now->itemColor1,
                                 now->itemAddID);
        }
        break;
      case 5:
        canvas->onupBtn();
        break;
      case 6:
        canvas->onLeftBtn();
        break;
      case 7:
        canvas->onRightBtn();
        break;
      case 8:
        coin(0.5) ? canvas->onzoomBtn() : canvas->onpannBtn();
        break;
      case 9:
        coin(0.5) ? canvas->onLRoBtn() : canvas->onRRoBtn();
        break;
      case 10:
        canvas->doColor(colour());
        break;
      case 11:
      case 12:
        canvas->onDelBtn();
        break;
      case 13: {
        // The bound in below must match the number of entries in this table.
        void (obj_tiaraPanel::*moves[])() = {&obj_tiaraPanel::onForwardBtn, &obj_tiaraPanel::onBackwardBtn,
                                             &obj_tiaraPanel::onFrontBtn, &obj_tiaraPanel::onToBackBtn};
        (canvas->*moves[below(4)])();
        break;
      }
      case 14: {  // the base from the palette
        const CatalogueItem& b = cat.bases[below(cat.bases.size())];
        if (m.m_obj_selectPanel) m.m_obj_selectPanel->doSelect(b.id, 1, b.colorType, b.scale);
        break;
      }
      case 15: {
        // Base colours are numbered from 1, hence 1 to 3.
        const int which = 1 + int(below(3));
        canvas->noteEdit(which == 1   ? DesignHistory::Kind::BaseColor1
                         : which == 2 ? DesignHistory::Kind::BaseColor2
                                      : DesignHistory::Kind::BaseColor3);
        model.setBaseColor(which, colour());
        break;
      }
      case 16:
        if (obj_backColorPanel* back = m.m_obj_backColorPanel.get()) {
          if (coin(0.5)) {
            back->doSelectItem(cat.patterns[below(cat.patterns.size())].id);
          } else {
            // Changes one colour in a copy of the layers and puts the whole set back, so the other
            // layers keep their values.
            DesignState::Back b = back->layers();
            (coin(0.5) ? b.colour : b.pattern) = colour();
            if (back->m_noteEdit) back->m_noteEdit(DesignHistory::Kind::BackColor);
            back->restoreLayers(b);
          }
        }
        break;
      case 17:
        canvas->onUndoBtn();
        break;
      case 18:
        canvas->onDuplicateBtn();
        break;
      default:
        canvas->ondownBtn();
        break;
    }
  }

 private:
  std::mt19937 rng_;
  // Gives 0 to n - 1. For n = 0 it gives 0, because n - 1 would wrap round to the largest size; a
  // caller that indexes with the result therefore needs a list that is not empty.
  size_t below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng_) : 0; }
  bool coin(double p) { return std::bernoulli_distribution(p)(rng_); }
  Color colour() {
    static const Color kColours[] = {
        {1, 0, 0, 1}, {0, 0.5f, 1, 1}, {0.25f, 0.75f, 0.125f, 1}, {1, 1, 1, 1}, {0.1f, 0.2f, 0.3f, 1}};
    // A small fixed set, so that the same colour is often chosen again.
    return kColours[below(std::size(kColours))];
  }
};

// Sets `s` in either case; it may be used only when the returned status is a success.
Status needSession(RoomSession*& s) {
  s = session();
  if (!s) return Error{"the room commands need the editor screen (tap onStart first)"};
  return {};
}
}  // namespace

void addRoomScripts(ScriptRunner& runner) {
  runner.addCommand("room-create", [](const std::vector<std::string>&) -> Status {
    RoomSession* s;
    if (auto st = needSession(s); !st) return st;
    // This only starts the creation; a script that needs the room to be open follows it with
    // room-wait-in.
    screen()->room().onRoomCreate();
    return {};
  });
  runner.addCommand("room-join", [](const std::vector<std::string>& args) -> Status {
    RoomSession* s;
    if (auto st = needSession(s); !st) return st;
    if (args.size() != 1) return Error{"room-join takes the room's code: room-join K7QX2M"};
    screen()->room().onRoomJoin(args[0]);
    return {};
  });
  runner.addCommand("room-leave", [](const std::vector<std::string>&) -> Status {
    RoomSession* s;
    if (auto st = needSession(s); !st) return st;
    screen()->room().onRoomLeave();
    return {};
  });
  using Wait = ScriptRunner::Wait;
  using Ended = std::optional<Status>;
  runner.addWait("room-wait-in", [](const std::vector<std::string>& args) -> Result<Wait> {
    RoomSession* s;
    if (auto st = needSession(s); !st) return Error{st.error()};
    auto seconds = args.empty() ? Result<double>(10.0) : number(args[0], "room-wait-in's SECONDS");
    if (!seconds) return Error{seconds.error()};
    return Wait{[]() -> Ended {
                  // An empty result means "keep waiting"; a status, good or bad, ends the wait at
                  // once.
                  RoomSession* now = session();
                  if (now && now->state() == RoomSession::State::kIn) return Status::success();
                  // Idle counts as refused, so this wait belongs after room-create or room-join.
                  // While creating, connecting or reconnecting it goes on.
                  if (!now || now->state() == RoomSession::State::kIdle)
                    return Status(Error{"room-wait-in: not in the room (it refused or failed)"});
                  return std::nullopt;
                },
                seconds.value(), "room-wait-in: not in the room in time"};
  });
  runner.addWait("room-wait-members", [](const std::vector<std::string>& args) -> Result<Wait> {
    RoomSession* s;
    if (auto st = needSession(s); !st) return Error{st.error()};
    if (args.empty()) return Error{"room-wait-members takes how many others: room-wait-members 3 [SECONDS]"};
    auto n = number(args[0], "room-wait-members's N");
    auto seconds = args.size() < 2 ? Result<double>(20.0) : number(args[1], "room-wait-members's SECONDS");
    if (!n || !seconds) return Error{!n ? n.error() : seconds.error()};
    return Wait{[n = n.value()]() -> Ended {
                  // The script's own member is not counted: a room of four is complete at N = 3.
                  // More than N also passes.
                  if (session() && double(session()->others().size()) >= n) return Status::success();
                  return std::nullopt;
                },
                seconds.value(), "room-wait-members: the others did not come in time"};
  });
  // Looks only at the design model, so unlike the other waits it does not ask for a session first.
  runner.addWait("room-wait-jewels", [](const std::vector<std::string>& args) -> Result<Wait> {
    if (args.empty()) return Error{"room-wait-jewels takes how many jewels: room-wait-jewels 3 [SECONDS]"};
    auto n = number(args[0], "room-wait-jewels's N");
    auto seconds = args.size() < 2 ? Result<double>(20.0) : number(args[1], "room-wait-jewels's SECONDS");
    if (!n || !seconds) return Error{!n ? n.error() : seconds.error()};
    return Wait{[n = n.value()]() -> Ended {
                  if (double(DesignModel::current().count()) >= n) return Status::success();
                  return std::nullopt;
                },
                seconds.value(), "room-wait-jewels: the design did not reach " + args[0] + " jewels in time"};
  });
  // Runs all its steps before it returns, driving the frames itself through runFor instead of
  // handing the runner a check.
  runner.addCommand("room-fuzz", [&runner](const std::vector<std::string>& args) -> Status {
    RoomSession* s;
    if (auto st = needSession(s); !st) return st;
    if (args.size() != 3 && args.size() != 4) return Error{"room-fuzz takes SEED N MAXDELAYMS [DROPS]"};
    auto seed = number(args[0], "room-fuzz's SEED"), n = number(args[1], "room-fuzz's N"),
         delay = number(args[2], "room-fuzz's MAXDELAYMS");
    if (!seed || !n || !delay) return Error{!seed ? seed.error() : !n ? n.error() : delay.error()};
    auto drops = args.size() < 4 ? Result<double>(0.0) : number(args[3], "room-fuzz's DROPS");
    if (!drops) return Error{drops.error()};
    Fuzzer fuzz(uint32_t(seed.value()));
    // The delays have a generator of their own, so drawing them does not shift the sequence of
    // edits. The xor gives it a different start from the same seed.
    std::mt19937 waits(uint32_t(seed.value()) ^ 0x9e3779b9u);
    // `every` = 0 means no drops. The lower bound matters when DROPS is larger than N: 10 steps
    // and 20 drops give 10 / 21, cut to 0, which would switch drops off; raised to 1, it drops
    // after each step.
    const int steps = int(n.value()), every = drops.value() > 0 ? std::max(1, int(steps / (drops.value() + 1))) : 0;
    for (int i = 0; i < steps; ++i) {
      runFor(runner, std::uniform_real_distribution<double>(0, delay.value())(waits));
      // Looked up at each step; without a screen the step passes with no edit.
      if (go_Main* m = screen()) fuzz.step(*m);
      // The connection drops now and then (a tunnel): edits go on and are sent on return.
      if (every && i % every == every - 1 && session()) session()->dropConnection();
    }
    return {};
  });
  runner.addWait("room-settle", [](const std::vector<std::string>& args) -> Result<Wait> {
    RoomSession* s;
    if (auto st = needSession(s); !st) return Error{st.error()};
    if (args.empty()) return Error{"room-settle takes SECONDS [QUIET]"};
    auto seconds = number(args[0], "room-settle's SECONDS");
    auto quiet = args.size() < 2 ? Result<double>(0.0) : number(args[1], "room-settle's QUIET");
    if (!seconds || !quiet) return Error{!seconds ? seconds.error() : quiet.error()};
    // Settled: nothing own pending or unsent, and no edit of anyone's for QUIET seconds.
    struct Watch {
      // Starts at -1, so a member at any other number restarts the quiet time at the first check.
      int64_t seq = -1;
      Clock::time_point since = Clock::now();
    };
    // The watch is shared through a pointer because the check must remember values between calls,
    // and copies of the lambda have to see the same ones.
    return Wait{[watch = std::make_shared<Watch>(), quiet = quiet.value()]() -> Ended {
                  RoomSession* now = session();
                  // Without a session or a member there is nothing left to settle, so this is a
                  // success and not an error.
                  if (!now || !now->member()) return Status::success();
                  // Any new sequence number or unsettled edit starts the quiet time again: with
                  // QUIET = 2, a change seen at second 5 allows success from second 7. With QUIET
                  // = 0, one check that finds the same number and nothing pending is enough.
                  if (now->member()->seq() != watch->seq || !now->settled()) {
                    watch->seq = now->member()->seq();
                    watch->since = Clock::now();
                    return std::nullopt;
                  }
                  if (Clock::now() - watch->since >= std::chrono::duration<double>(quiet)) return Status::success();
                  return std::nullopt;
                },
                seconds.value(), "room-settle: own edits were still pending or unsent after " + args[0] + " s"};
  });
  runner.addPrinter("room", [](const std::vector<std::string>&) -> Result<Json> {
    RoomSession* s = session();
    if (!s) return Error{"print room: no editor screen"};
    Json j = {{"code", s->code()}, {"state", stateName(s->state())}, {"link", s->link()}};
    // The fields below exist only while there is a member; outside a room the output has just
    // code, state and link.
    if (const RoomMember* m = s->member()) {
      j["seq"] = m->seq();
      j["me"] = m->me();
      j["sent"] = m->sentEdits();
      j["confirmed"] = m->confirmedEdits();
      j["pending"] = m->pendingCount();
      // "others" is a count; the list with each one's selection is under "members".
      j["others"] = m->others().size();
      j["unshown"] = s->unshown();
      Json others = Json::array();
      for (const RoomSession::Other& o : s->others()) others.push_back({{"m", o.member}, {"selected", o.selected}});
      j["members"] = others;
    }
    return j;
  });
  runner.addPrinter("room-design", [](const std::vector<std::string>&) -> Result<Json> {
    go_Main* m = screen();
    if (!m) return Error{"print room-design: no editor screen"};
    // Needs the editor screen but no room, so the design can also be printed before joining or
    // after leaving.
    return Json::parse(roomDesignText(editorRoomDesign(m->m_obj_backColorPanel.get())));
  });
}
