#pragma once
// Appends members to a JSON object without looking for an existing member of the same name.
// Json keeps members in insertion order in a vector, so operator[] searches linearly: a list
// reply of six designs with 100 jewels each (some 7,300 members) would take quadratic time.
// The caller guarantees that every key is new.
#include <cassert>
#include <string>
#include <utility>

#include "platform/core/Json.h"

class JsonAppender {
 public:
  explicit JsonAppender(Json& object) : members_(object.get_ref<Json::object_t&>()) {
    assert(object.is_object() && "JsonAppender needs a JSON object: start from Json::object()");
  }
  template <class V>
  void add(std::string key, V&& value) {
    members_.emplace_back(std::move(key), Json(std::forward<V>(value)));
  }

 private:
  Json::object_t::Container& members_;
};
