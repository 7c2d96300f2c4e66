#pragma once
// A resumable task (C++20 coroutine) owned by a component. It runs at once up to its first
// co_await, then the engine resumes it once a frame as soon as what it waits for is there:
//
//   Task MyPanel::fetch() {
//     auto req = engine().http().post(url, fields);
//     co_await waitFor(req);            // the answer (or a network error) is in
//     co_await nextFrame();
//     co_await seconds(0.5f);           // on the engine's clock
//     finish(req->body);                // never runs if the owner was hidden meanwhile
//   }
//
// When the owner is hidden or destroyed the engine destroys the coroutine at its next
// resumption point, so the code after the co_await never runs; locals are destroyed normally.
#include <exception>
#include <functional>
#include <memory>

#include "platform/Coroutine.h"
#include "platform/HttpClient.h"

class Task {
 public:
  struct promise_type {
    std::function<bool()> ready;  // what the task waits for; empty = run now
    Task get_return_object() { return Task(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }
  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

// Awaitable: suspends until `pred` holds (checked once a frame).
struct WaitUntil {
  std::function<bool()> pred;
  bool await_ready() const { return false; }
  void await_suspend(Task::Handle h) { h.promise().ready = pred; }
  void await_resume() const {}
};

WaitUntil nextFrame();
WaitUntil seconds(float s);
inline WaitUntil waitFor(const std::shared_ptr<HttpRequest>& req) {
  return WaitUntil{[req] { return req->done; }};
}
