#pragma once
// The gallery browser: one page of at most six posted designs in one of four sort orders, each
// shown by a gallery entry; from an entry the user likes, reports or downloads a design. The
// list, like, report and download-count requests are tasks of this panel, so hiding the panel
// drops every answer still out. Taking a design into the editor ends in preview mode, reached
// through the main controller's operation onPREVIEWBtn2 (the controller sits above the gallery).
// A design's web link is copied from its entry; a link followed into the app (openLinked)
// brings that one design up in the download confirmation, with the list behind it hidden.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/panels/obj_msgPanel.h"
#include "common/panels/obj_undoNotice.h"
#include "editor/obj_tiaraPanel.h"
#include "gallery/pref_networkPanel.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/Text.h"
#include "platform/core/Json.h"
#include "storage/saveItemInfo.h"

class obj_networkPanel : public Component {
 public:
  static constexpr int32_t PAGEITEMCNT = 6;

  const char* typeName() const override { return "obj_networkPanel"; }
  void awake() override;

  // Browsing.
  void openPanl();
  void onMode1();
  void onMode2();
  void onMode3();
  void onMode4();
  void onLeft();
  void onRight();
  void openSub();
  void endGetDataList(int64_t retStatus, int32_t retCode);
  void setItem();
  void hideItem();
  void hidePanl();
  void selectItem(const saveItemInfo& in_saveItemInfo);
  void hidedlDataKakuninnPanel();
  void selectItem2();

  // Actions.
  void onGood(const saveItemInfo& in_saveItemInfo);
  void onGood2();
  void endGoodItem(int64_t retStatus, int32_t retCode);
  void showTuuhou(const saveItemInfo& in_saveItemInfo);
  void closeTuuhou();
  void onTuuhou();
  void onTuuho2();
  void endTuuhoItem(int64_t retStatus, int32_t retCode);
  void onAddDlCnt(const saveItemInfo& in_saveItemInfo);
  void onAddDlCnt2();

  // Links. copyLink puts the design's web page address on the clipboard and says so in the
  // notice. openLinked(infoNo) opens the panel on the one design of a followed link: it asks
  // the server for it, then shows it in the download confirmation; a design that is not (or
  // no longer) listed, or a failed request, is told in the message panel and the panel closes.
  // Cancelling that confirmation closes the panel too, leaving the editor as it was.
  void copyLink(const saveItemInfo& in_saveItemInfo);
  void openLinked(int64_t infoNo);
  void endGetDataItem(int64_t retStatus, int32_t retCode);
  static constexpr const char* kLinkCopiedText = "Link copied";
  static constexpr const char* kLinkNotCopiedText = "Could not copy the link";
  static constexpr const char* kNoSuchDesignText = "This design is not\nin the gallery";

  // The designs of a list reply, or why it cannot be used: a required key missing or of the
  // wrong type, or a count out of range ("getCnt" above PAGEITEMCNT, a "jitemCnt" above the
  // jewel array); a reply the panel cannot show is refused whole.
  struct Page {
    int32_t ttlCnt = 0;
    int32_t getCnt = 0;
    std::vector<saveItemInfo> items;
  };
  static bool readPage(const Json& body, Page& out, std::string& problem);
  // The paging state and the records of the current page (automation).
  Json toJson() const;

  Handle<Object> m_Indicator;
  Handle<obj_msgPanel> m_obj_msgPanel;
  std::array<Handle<pref_networkPanel>, PAGEITEMCNT> m_pref_networkPanelArr;
  Handle<Object> m_leftBtn;
  Handle<Object> m_rightBtn;
  int32_t m_pageCnt = 1;
  int32_t m_ttlPageCnt = 0;
  int32_t m_ttlSWCnt = 0;
  int32_t m_getswCnt = 0;
  std::vector<saveItemInfo> m_saveItemInfoArr = std::vector<saveItemInfo>(PAGEITEMCNT);
  Handle<Text> m_pageText;
  int32_t m_selectMode = 1;
  Handle<Object> m_dlDataKakuninnPanel;
  Handle<obj_tiaraPanel> m_obj_tiaraPanelNW;
  saveItemInfo m_saveItemInfoLoad;
  Handle<obj_tiaraPanel> m_obj_tiaraPanel;
  Handle<Component> m_go_Main;
  Handle<Object> m_tuuhouKakuninnPanel;
  saveItemInfo m_saveItemInfogood;
  saveItemInfo m_saveItemInfoTuuhou;
  // The four sort buttons; the one of m_selectMode is marked.
  std::array<Handle<Object>, 4> m_modeBtnArr;
  // The card with the list, the sorts and the page controls; hidden behind a followed link.
  Handle<Object> m_listCard;
  Handle<obj_undoNotice> m_obj_undoNotice;
  // The design of a followed link, while its request is out or its confirmation is open.
  int64_t m_linkedInfoNo = 0;

 private:
  Task startGetDataList();
  Task startGoodItem();
  Task startTuuhoItem();
  Task startAddDlCnt();
  Task startGetDataItem();
  std::optional<saveItemInfo> m_linkedItem;  // set when the server has it
  Task nextFrameThen(void (obj_networkPanel::*fn)());
  void changeMode(int32_t mode);
  void showIndicator(bool on);
  void markMode();
};
