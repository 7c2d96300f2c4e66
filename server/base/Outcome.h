#pragma once
// What a request check yields: either the checked value or the detail code the reply carries,
// with a reason for the operator's log (never holding a device id or a key).
#include <optional>
#include <string>
#include <utility>

#include "server/base/DetailCode.h"

template <class T>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}
  Outcome(DetailCode code, std::string reason) : code_(code), reason_(std::move(reason)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  DetailCode code() const { return code_; }
  const std::string& reason() const { return reason_; }

 private:
  std::optional<T> value_;
  DetailCode code_ = DetailCode::kSuccess;
  std::string reason_;
};
