#pragma once
// The database libraries report failures by throwing; the Store interface returns them as
// values. Each backend operation runs its body through storeCall, which turns an exception
// into an Error naming the operation. Only the first line of the driver's message is kept:
// PostgreSQL puts the values of a failing row into its DETAIL lines, and those may hold a
// device id.
#include <exception>
#include <string>
#include <type_traits>

#include "platform/core/Result.h"

template <class F>
auto storeCall(const char* operation, F&& body) -> Result<std::invoke_result_t<F>> {
  try {
    return body();
  } catch (const std::exception& e) {
    std::string message = e.what();
    message = message.substr(0, message.find('\n'));
    return Error{std::string(operation) + " failed: " + message};
  }
}

// The same for a body that only succeeds or fails (it returns nothing).
inline Status asStatus(const Result<bool>& done) {
  if (!done) return Error{done.error()};
  return Status::success();
}
