#pragma once
// The one JSON type of the project: members keep their insertion order, and dump() with no
// arguments writes compact text.
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
