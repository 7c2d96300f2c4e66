#pragma once
// A non-owning reference to an object or component that knows when its target is gone.
// Every object has exactly one owner (its parent, through unique_ptr); everyone else keeps a
// Handle and checks it before use.
#include <cassert>
#include <memory>

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(T* target, std::weak_ptr<void> life) : target_(target), life_(std::move(life)) {}
  template <class U>
  Handle(const Handle<U>& other) : target_(other.target_), life_(other.life_) {}

  T* get() const { return (target_ && !life_.expired()) ? target_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    assert(p && "Handle used after its target was destroyed: check it with `if (handle)` first");
    return p;
  }
  T& operator*() const { return *operator->(); }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool is(const T* p) const { return p && get() == p; }

 private:
  template <class U>
  friend class Handle;
  T* target_ = nullptr;
  std::weak_ptr<void> life_;
};

// Base of everything a Handle can point at.
class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  const std::weak_ptr<void> life() const { return life_; }

 protected:
  template <class T>
  Handle<T> handleOf(T* self) const {
    return Handle<T>(self, life_);
  }

 private:
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
