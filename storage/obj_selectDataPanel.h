#pragma once
// The save list: up to six saved designs as small previews, each of which can be loaded into
// the editor or deleted, both after a confirmation. Loading ends in preview mode, reached
// through the main controller's operation onPREVIEWBtn2 (the controller sits above storage).
#include <array>
#include <cstdint>

#include "common/panels/obj_msgPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "storage/pref_loadItemPanel.h"
#include "storage/saveItemInfo.h"
#include "storage/util_SaveData.h"

class obj_selectDataPanel : public Component {
 public:
  const char* typeName() const override { return "obj_selectDataPanel"; }
  void awake() override;

  void openPanl();
  void hidePanl();
  void hideItem();
  void selectItem(const saveItemInfo& in_saveItemInfo);
  void selectItem2();
  void selectItemClose();
  void delItem(int32_t in_index);
  void delItem2();
  void hideKakuninn();

  std::array<Handle<pref_loadItemPanel>, util_SaveData::nowMaxSaveCnt> m_pref_loadItemPanelArr;
  Handle<obj_msgPanel> m_obj_msgPanel;
  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  Handle<Object> m_delKakuninPanel;
  Handle<Object> m_nodataText;
  int32_t m_delIndex = -1;
  Handle<Object> m_loadDataKakuninnPanel;
  Handle<Component> m_go_Main;
  saveItemInfo m_load_saveItemInfo;
};
