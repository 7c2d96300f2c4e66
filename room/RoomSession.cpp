/*
 * Connects the editor to a shared room: it makes or joins one over HTTP and a WebSocket, then
 * exchanges changes from update(). Each update reads the frames first, then notices a closed
 * socket, then sends what the editor changed. RoomMember decides what the frames mean and
 * RoomEditor moves designs in and out of the editor, while this code owns the connection, the
 * pacing and the retries. The member exists from enter() to leave(), and since leave() can happen
 * inside a handler, the code checks for it again afterwards.
 */
#include "room/RoomSession.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "editor/DesignModel.h"
#include "editor/pref_jewelItemPanel.h"
#include "platform/Engine.h"
#include "platform/HttpClient.h"
#include "platform/Object.h"
#include "platform/WebSocket.h"
#include "platform/core/Json.h"
#include "platform/core/PartsCatalogue.h"
#include "platform/core/RoomDesign.h"
#include "room/RoomEditor.h"
#include "room/RoomMember.h"

namespace {
using Clock = std::chrono::steady_clock;
// Edits go at most every 50 ms and selections every 200 ms, so a member stays within the
// room's 30 frames a second; both on the real clock, whatever clock the frames run on.
constexpr auto kEditEvery = std::chrono::milliseconds(50);
// At these spacings 20 edits and 5 selections make 25 frames a second, which leaves some of the 30
// spare.
constexpr auto kSelEvery = std::chrono::milliseconds(200);
// In seconds: the waits between attempts run 0.5, 1, 2, 4, 8 and then stay at 8.
constexpr float kFirstBackoff = 0.5f, kLastBackoff = 8.0f;
constexpr int32_t kIdRange = 1 << 20;  // each member's edit ids: idBase and the 2^20 after it

// Names this app's run across reconnections.
const std::string& clientId() {
  static const std::string id = [] {
    std::random_device rd;
    std::string s;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) s += hex[rd() % 16];
    return s;
  }();
  return id;
}

// "#FF8000" reads as 0xFF8000, which splits into 255, 128 and 0. Text of another length, or
// without the '#', gives the default colour.
Color colourOf(const std::string& hex) {
  if (hex.size() != 7 || hex[0] != '#') return {};
  try {
    const unsigned long v = std::stoul(hex.substr(1), nullptr, 16);
    return Color::rgb255(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
  } catch (const std::exception&) {
    return {};
  }
}
}  // namespace

struct RoomSession::Impl {
  std::unique_ptr<WebSocket> socket;
  bool made = false;    // this app made the room: its history is its own
  bool dirty = false;   // the editor changed since the last edit was made
  bool waking = false;  // a timer will run a frame for a held-back edit or selection
  bool fatal = false;   // the room refused this member: no reconnection
  float backoff = kFirstBackoff;
  Clock::time_point lastEdit{}, lastSel{};
  DesignState::Back back;  // the background as last seen
};

RoomSession::RoomSession() : impl_(std::make_unique<Impl>()) {}
RoomSession::~RoomSession() = default;

// This also fires for the changes showRoomDesign writes; edit() then finds no difference from the
// expected design and nothing is sent back.
void RoomSession::awake() {
  DesignModel::current().listen(handleAs<Component>(), [this](const DesignChange&) { impl_->dirty = true; });
}

char RoomSession::codeCharacter(char typed) { return readRoomCodeCharacter(typed); }

// Spaces and hyphens may stand anywhere in the typed code; "" means it is not a room code.
std::string RoomSession::normaliseCode(const std::string& typed) {
  std::string kept;
  for (char t : typed)
    if (t != ' ' && t != '-') kept += t;
  return readRoomCode(kept).value_or("");
}

std::string RoomSession::originOf(const std::string& baseUrl) {
  const size_t scheme = baseUrl.find("://");
  if (scheme == std::string::npos) return "";
  // The search starts after "://", whose slashes would otherwise end the origin at once; with no
  // path, query or fragment the whole text is the origin.
  const size_t end = baseUrl.find_first_of("/?#", scheme + 3);
  return baseUrl.substr(0, end);
}

std::string RoomSession::link() const { return code_.empty() ? "" : originOf(m_serverBase) + "/?room=" + code_; }

// Outside a room there is nothing to wait for; inside one, a lost connection counts as unsettled
// even with no change waiting.
bool RoomSession::settled() const {
  if (!member_) return true;
  return member_->in() && member_->settled(editorRoomDesign(m_backPanel.get()));
}

void RoomSession::listen(const Handle<Component>& owner, std::function<void()> fn) {
  listeners_.emplace_back(owner, std::move(fn));
}

void RoomSession::changed() {
  std::erase_if(listeners_, [](const auto& l) { return !l.first; });
  const auto now = listeners_;  // a listener may listen
  // The owner is tested again just before its call, because an earlier listener may have destroyed
  // it.
  for (const auto& [owner, fn] : now)
    if (owner) fn();
}

void RoomSession::say(const std::string& text) {
  if (m_msgPanel) m_msgPanel->openPanl(text);
}

void RoomSession::create() {
  if (state_ != State::kIdle) return;
  const std::string device = m_deviceId ? m_deviceId() : "";
  if (device.empty() || originOf(m_serverBase).empty()) {
    say("A room needs the gallery's server. Open the gallery once, then try again.");
    return;
  }
  // Leaving kIdle before the request starts keeps a second create() from making another room.
  state_ = State::kCreating;
  changed();
  run(makeRoom());
}

Task RoomSession::makeRoom() {
  // This copy is both what the room is made from and what enter() receives as posted, so edits
  // made during the request show up as differences from it and survive the first welcome.
  RoomDesign design = editorRoomDesign(m_backPanel.get());
  auto req = engine().http().post(originOf(m_serverBase) + "/room/new",
                                  {{"uuid", m_deviceId()}, {"design", roomDesignText(design)}});
  co_await waitFor(req);
  if (state_ != State::kCreating) co_return;  // left meanwhile
  if (req->networkError) {
    finish(std::string("The room could not be made: ") + HttpClient::describe(req->failure) + ".");
    co_return;
  }
  const Json reply = Json::parse(req->body, nullptr, false);
  // The code must also pass normaliseCode, so a reply with status 0 and an unusable code counts as
  // a failure.
  const bool ok = reply.is_object() && reply.value("status", -1) == 0 && reply.contains("code") &&
                  reply["code"].is_string() && !normaliseCode(reply["code"].get<std::string>()).empty();
  if (!ok) {
    const bool said = reply.is_object() && reply.contains("message") && reply["message"].is_string();
    finish(said ? reply["message"].get<std::string>() : "The room could not be made: unexpected reply.");
    co_return;
  }
  enter(normaliseCode(reply["code"].get<std::string>()), std::move(design));
}

void RoomSession::join(const std::string& typed) {
  const std::string code = normaliseCode(typed);
  if (code.empty()) {
    say(kBadCodeText);
    return;
  }
  // While a room is being made code_ is still empty, so joining another one gets past this test;
  // leave() then resets the state, and makeRoom() stops when its reply comes.
  if (state_ != State::kIdle) {
    if (code == code_) return;
    leave();
  }
  if (originOf(m_serverBase).empty()) {
    say("A room needs the gallery's server, and none is set.");
    return;
  }
  enter(code, std::nullopt);
}

void RoomSession::enter(const std::string& code, std::optional<RoomDesign> posted) {
  code_ = code;
  impl_->made = posted.has_value();
  member_ = std::make_unique<RoomMember>(clientId(), PartsCatalogue::shipped(), std::move(posted));
  impl_->backoff = kFirstBackoff;
  state_ = State::kConnecting;
  connect();
  // Listeners are told last, when the code, the member and the state agree.
  changed();
}

void RoomSession::connect() {
  if (!member_) return;
  // An address that cannot be opened shows as a closed socket, which the next update() handles
  // like a lost connection.
  impl_->socket = WebSocket::open(originOf(m_serverBase) + "/room/" + code_ + "/ws");
  impl_->socket->send(member_->joinFrame());
}

void RoomSession::leave() {
  if (impl_->socket) impl_->socket->close();
  impl_->socket.reset();
  member_.reset();
  code_.clear();
  others_.clear();
  me_ = 0;
  // Taken before the state is reset, so leaving while idle tells the listeners nothing.
  const bool was = state_ != State::kIdle;
  state_ = State::kIdle;
  if (was) changed();
}

// The socket object stays in place: update() finds it closed and goes through dropped(), which
// plans the reconnection.
void RoomSession::dropConnection() {
  if (impl_->socket) impl_->socket->close();
}

// The member is gone when this returns, so callers must not use member_ afterwards.
void RoomSession::finish(const std::string& message) {
  leave();
  if (!message.empty()) say(message);
}

void RoomSession::onDestroy() {
  if (impl_->socket) impl_->socket->close();
  impl_->socket.reset();
}

void RoomSession::update(float) {
  if (!member_) return;
  if (impl_->socket) {
    // Frames are read before the closed state is looked at, so an error frame sent just before the
    // room closes is shown as its message instead of starting a reconnection.
    std::vector<std::string> frames = impl_->socket->receive();
    if (!frames.empty()) handle(frames);
  }
  if (!member_) return;  // the room sent an error
  if (impl_->socket && impl_->socket->state() == WebSocket::State::kClosed) dropped();
  if (m_backPanel) {
    const DesignState::Back now = m_backPanel->layers();
    // Background changes are found by comparing the layers with those last seen, where jewel
    // changes come through the listener in awake().
    if (!(now == impl_->back)) {
      impl_->back = now;
      impl_->dirty = true;
    }
  }
  sendChanges();
}

void RoomSession::handle(const std::vector<std::string>& frames) {
  obj_tiaraPanel* canvas = m_tiaraPanel.get();
  RoomDesign editor = editorRoomDesign(m_backPanel.get());
  // Asked before receive(), which sets welcomedOnce when the first welcome arrives.
  const bool first = !member_->welcomedOnce();
  RoomMember::Received r = member_->receive(frames, editor);
  if (r.editorChanged && canvas) {
    showRoomDesign(*canvas, m_backPanel.get(), editor);
    // The design is read back after the write, and a mismatch is counted and logged.
    if (!sameRoomDesign(editorRoomDesign(m_backPanel.get()), editor)) {
      ++unshown_;
      SDL_Log("room %s: the editor did not take the room's design as shown", code_.c_str());
    }
  }
  if (r.welcomed) {
    state_ = State::kIn;
    me_ = member_->me();
    myColour_ = colourOf(member_->colour());
    impl_->backoff = kFirstBackoff;
    impl_->dirty = true;  // changes made while away go now
    // The resent edits go out before sendChanges() can make a new one, so the room gets the
    // numbers in rising order.
    for (std::string& f : r.send) impl_->socket->send(std::move(f));
    if (canvas) {
      // New jewels take ids from this member's range, after any of its own already there.
      const int32_t base = member_->idBase();
      // A counter already in the range is kept, so after a reconnection the ids of jewels deleted
      // since are not given out again. With a base of 3145728 and a jewel 3145740 in the design,
      // the next id is at least 3145741.
      int32_t next = canvas->m_addItemID >= base && canvas->m_addItemID < base + kIdRange ? canvas->m_addItemID : base;
      for (const RoomJewel& j : editorRoomDesign(nullptr).jewels)
        if (j.id >= base && j.id < base + kIdRange) next = std::max(next, j.id + 1);
      canvas->m_addItemID = next;
      // A joiner's earlier steps belong to the design it left: undo must not bring them in.
      if (first && !impl_->made)
        if (DesignHistory* h = canvas->history()) h->clear();
    }
  }
  // One message is shown however many additions were refused.
  if (r.refusedFull && canvas) canvas->tellFull();
  if (r.othersChanged || r.welcomed) {
    std::vector<Other> others;
    for (const RoomMember::Member& m : member_->others()) others.push_back({m.m, colourOf(m.colour), m.sel});
    others_ = std::move(others);
    changed();
  }
  if (!r.errorCode.empty()) {
    finish(r.errorMessage.empty() ? "The room closed." : r.errorMessage);
    return;
  }
  if (!r.unreadable.empty()) {
    // Joining again starts from a welcome, with the design as the room has it.
    SDL_Log("room %s: a frame this app cannot read (%s); joining again", code_.c_str(), r.unreadable.c_str());
    // The member is already marked as out, so no edit goes out before the next welcome.
    impl_->socket->close();
  }
}

void RoomSession::dropped() {
  impl_->socket.reset();
  member_->disconnected();
  // Retrying is for rooms that have let this member in; a first attempt that fails ends with a
  // message.
  if (!member_->welcomedOnce()) {
    finish("The room could not be reached. Check the connection and try again.");
    return;
  }
  state_ = State::kReconnecting;
  changed();
  // The wait is read before it doubles, so the first retry comes after 0.5 seconds; a welcome sets
  // it back.
  const float wait = impl_->backoff;
  impl_->backoff = std::min(impl_->backoff * 2, kLastBackoff);
  // By the time this fires the user may have left or entered another room, so the member, the
  // state and the absence of a socket are all checked.
  after(wait, [this] {
    if (member_ && state_ == State::kReconnecting && !impl_->socket) connect();
  });
}

// Runs from update() and from its own timer, so a held-back change still goes out when no frame
// would otherwise run.
void RoomSession::sendChanges() {
  if (!member_ || !member_->in() || !impl_->socket) return;
  const auto now = Clock::now();
  bool wait = false;
  if (impl_->dirty) {
    if (now - impl_->lastEdit >= kEditEvery) {
      // Cleared even when edit() returns "", since the editor then already matches the expected
      // design; lastEdit moves just when a frame goes out.
      impl_->dirty = false;
      std::string frame = member_->edit(editorRoomDesign(m_backPanel.get()));
      if (!frame.empty()) {
        impl_->socket->send(std::move(frame));
        impl_->lastEdit = now;
      }
    } else {
      wait = true;
    }
  }
  const pref_jewelItemPanel* sel = m_tiaraPanel ? m_tiaraPanel->selected() : nullptr;
  const int32_t id = sel ? sel->m_structJewel.itemAddID : 0;
  if (now - impl_->lastSel >= kSelEvery) {
    std::string frame = member_->select(id);
    if (!frame.empty()) {
      impl_->socket->send(std::move(frame));
      impl_->lastSel = now;
    }
  } else {
    // A held-back selection needs the timer just when the room does not have it yet; going back to
    // the one already sent needs nothing.
    wait = wait || !member_->selectionSent(id);
  }
  // One timer at a time is enough: sendChanges() arms it again if something still waits, as a
  // selection may for several rounds of 50 ms.
  if (wait && !impl_->waking) {
    impl_->waking = true;
    after(0.05f, [this] {
      impl_->waking = false;
      sendChanges();
    });
  }
}
