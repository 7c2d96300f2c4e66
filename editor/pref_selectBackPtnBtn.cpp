#include "editor/pref_selectBackPtnBtn.h"

#include <stdexcept>
#include <string>

#include "common/util/util.h"

void pref_selectBackPtnBtn::awake() {
  // Without an argument a script press passes the button's own id, as a tap does.
  opWithArgs("onBtn", [this](const OpArgs& a) {
    try {
      onBtn(a.empty() ? m_itemID : int32_t(std::stol(a[0])));
    } catch (const std::exception&) {
    }
  });
}

void pref_selectBackPtnBtn::onBtn(int32_t itemID) {
  util::showAppXLog("onBtn" + std::to_string(itemID));
  if (obj_colorPanel) obj_colorPanel->doSelectItem(itemID);
}
