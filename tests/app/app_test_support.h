#pragma once
// The editor screen of the app tests: the shared headless screen (tests/support/AppScreen.h)
// on S_Main with the tutorial done, and the design view that preview mode moves.
#include "app/go_Main.h"
#include "platform/Object.h"
#include "tests/support/AppScreen.h"

namespace apptest {

class EditorScreen : public lumitest::AppScreen {
 protected:
  Object& view() { return *main->m_tiaraPanelRect; }
};

}  // namespace apptest
