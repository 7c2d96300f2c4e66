#pragma once
// Expected failures (files, HTTP, SQL, parsing) travel as values: a Result holds either
// the value or a message that says what went wrong, in words a user or operator can act on.
#include <cassert>
#include <optional>
#include <string>
#include <utility>

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error.message)) {}

  explicit operator bool() const { return value_.has_value(); }
  bool ok() const { return value_.has_value(); }
  T& value() {
    assert(value_ && "Result::value() on a failure: test ok() first");
    return *value_;
  }
  const T& value() const {
    assert(value_ && "Result::value() on a failure: test ok() first");
    return *value_;
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// A success flag that can say why it failed.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : ok_(false), error_(std::move(error.message)) {}
  static Status success() { return {}; }
  explicit operator bool() const { return ok_; }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = true;
  std::string error_;
};
