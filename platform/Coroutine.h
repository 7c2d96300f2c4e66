#pragma once
// The C++20 coroutine library under one name, `coro`: <coroutine> where the compiler has it,
// else the Coroutines TS header that clang 14 with libc++ (the browser build's compiler) ships.
#include <version>  // defines _LIBCPP_VERSION under libc++
#if __has_include(<coroutine>) && (!defined(__clang__) || __clang_major__ >= 15 || !defined(_LIBCPP_VERSION))
#include <coroutine>
namespace coro = std;
#else
#include <experimental/coroutine>
namespace coro = std::experimental;
#endif
