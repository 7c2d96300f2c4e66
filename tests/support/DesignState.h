#pragma once
// The process-wide state of the design model and the save table (the storage level and below),
// reset around a test so that one test's designs, file faults or pinned clock never reach the
// next. The app's screens reset more on top of this (tests/support/AppScreen.h).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/DesignModel.h"
#include "editor/util_ItemInfo.h"
#include "platform/core/DataDir.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Settings.h"
#include "storage/util_SaveData.h"

namespace lumitest {

// Where the registration and the gallery go in tests: a closed loopback port, so every
// request fails at once.
inline const std::string kClosedServerUrl = "http://127.0.0.1:9/tiara/";

// What a test leaves behind: the design model and the save table as a fresh start has them, no
// file-system faults, and the local clock running.
inline void restoreDesignState() {
  util_ItemInfo::resetData();
  util_SaveData::resetState();
  DataDir::setFaultHook({});
  LocalClock::pin(std::nullopt);
}

// What a test starts from: the same, with the settings from the shipped file (the server at a
// closed port) and the local clock pinned to `clock` (or running when it has none).
inline void resetDesignState(std::optional<int64_t> clock = std::nullopt) {
  restoreDesignState();
  auto s = Settings::load(Settings::defaultPath().value());
  if (!s) throw std::runtime_error(s.error());
  Settings::active() = s.value();
  Settings::active().serverUrl = kClosedServerUrl;
  LocalClock::pin(clock);
}

// The design's jewels, in this drawing order in slots 0, 1, ..., the base as it is: what a
// test would otherwise have to build by edits.
inline void putJewels(std::vector<structJewel> jewels) {
  for (size_t i = 0; i < jewels.size(); ++i) jewels[i].indexPos = int32_t(i);
  DesignModel::current().replace(DesignModel::current().base(), jewels, {}, false);
}

}  // namespace lumitest
