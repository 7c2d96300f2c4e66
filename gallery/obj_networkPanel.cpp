/*
 * Drives the gallery browser: paging and sorting the list, liking, reporting, downloading and
 * following links. A user operation typically records what it concerns, shows the indicator and,
 * often after a short delay, runs a task that posts a signed request; an end method then handles
 * the result and clears the indicator. List replies pass through readPage into the page state,
 * which setItem shows. A download goes from selectItem to selectItem2 and ends with the count
 * request. Tasks need the panel active, so it is activated before they start and hidden only after
 * they have sent.
 */
#include "gallery/obj_networkPanel.h"

#include <cstdlib>

#include "common/util/util.h"
#include "gallery/util_Net.h"
#include "platform/Engine.h"
#include "platform/Shape.h"
#include "platform/UiKit.h"
#include "storage/DesignForms.h"
#include "storage/DesignRecord.h"

namespace {

// Replies of the list and item scripts are read through readPage; for a like or a report only the
// status and code are looked at.
constexpr const char* kListScript = "app_getDataListTiara.php";
constexpr const char* kGoodScript = "app_updataGoodItemTiara.php";
constexpr const char* kTuuhouScript = "app_updataTuuhouItemTiara.php";
constexpr const char* kDlScript = "app_updataDLItemTiara.php";
constexpr const char* kItemScript = "app_getDataItemTiara.php";
constexpr const char* kConnectFailureText = "Failure to\nconnect to servers";

}  // namespace

// The names are the link to the buttons built in GalleryLayouts.cpp, which call operations by
// text. Renaming one here without its button breaks that button.
void obj_networkPanel::awake() {
  const std::pair<const char*, void (obj_networkPanel::*)()> ops[] = {
      {"openPanl", &obj_networkPanel::openPanl},
      {"onMode1", &obj_networkPanel::onMode1},
      {"onMode2", &obj_networkPanel::onMode2},
      {"onMode3", &obj_networkPanel::onMode3},
      {"onMode4", &obj_networkPanel::onMode4},
      {"onLeft", &obj_networkPanel::onLeft},
      {"onRight", &obj_networkPanel::onRight},
      {"openSub", &obj_networkPanel::openSub},
      {"setItem", &obj_networkPanel::setItem},
      {"hideItem", &obj_networkPanel::hideItem},
      {"hidePanl", &obj_networkPanel::hidePanl},
      {"hidedlDataKakuninnPanel", &obj_networkPanel::hidedlDataKakuninnPanel},
      {"selectItem2", &obj_networkPanel::selectItem2},
      {"onGood2", &obj_networkPanel::onGood2},
      {"closeTuuhou", &obj_networkPanel::closeTuuhou},
      {"onTuuhou", &obj_networkPanel::onTuuhou},
      {"onTuuho2", &obj_networkPanel::onTuuho2},
      {"onAddDlCnt2", &obj_networkPanel::onAddDlCnt2},
  };
  memberOps(this, ops);
  // The number arrives as text in the first argument; a call without arguments does nothing.
  opWithArgs("openLinked", [this](const OpArgs& a) {
    if (!a.empty()) openLinked(std::strtoll(a[0].c_str(), nullptr, 10));
  });
}

void obj_networkPanel::showIndicator(bool on) { show(m_Indicator, on); }

// Modes count from 1 and the array from 0, so index 2 is lit for mode 3. An empty handle or a
// button without a Shape is passed over.
void obj_networkPanel::markMode() {
  for (size_t i = 0; i < m_modeBtnArr.size(); ++i) {
    Shape* s = m_modeBtnArr[i] ? m_modeBtnArr[i]->get<Shape>() : nullptr;
    if (!s) continue;
    const bool on = int32_t(i) + 1 == m_selectMode;
    s->fill = on ? ui::Theme::gold : ui::Theme::soft;
    s->border = on ? ui::Theme::accentDark : ui::Theme::paperEdge;
  }
}

// ---- browsing ----

void obj_networkPanel::openPanl() {
  util::showAppXLog("openPanl");
  // Marks this as ordinary browsing, so that Cancel in the download confirmation returns to the
  // list instead of closing the panel.
  m_linkedInfoNo = 0;
  hideItem();
  markMode();
  // A link followed earlier may have left the list card hidden.
  show(m_listCard, true);
  object().setActive(true);
  showIndicator(true);
  // The page and sort order are left as they were, so reopening asks for the page last viewed.
  after(0.3f, [this] { openSub(); });
}

// A page number means nothing in another order, so a new sort starts at page 1.
void obj_networkPanel::changeMode(int32_t mode) {
  m_pageCnt = 1;
  m_selectMode = mode;
  markMode();
  showIndicator(true);
  after(0.2f, [this] { openSub(); });
}

void obj_networkPanel::onMode1() { changeMode(1); }
void obj_networkPanel::onMode2() { changeMode(2); }
void obj_networkPanel::onMode3() { changeMode(3); }
void obj_networkPanel::onMode4() { changeMode(4); }

void obj_networkPanel::onLeft() {
  // The page number changes at once, but the request reads it only when openSub runs after the
  // delay.
  if (m_pageCnt <= 1) return;
  --m_pageCnt;
  showIndicator(true);
  after(0.3f, [this] { openSub(); });
}

void obj_networkPanel::onRight() {
  // Before the first list reply m_ttlPageCnt is 0, so this returns without asking for a page.
  if (m_pageCnt >= m_ttlPageCnt) return;
  ++m_pageCnt;
  showIndicator(true);
  after(0.5f, [this] { openSub(); });
}

void obj_networkPanel::openSub() {
  util::showAppXLog("openSub");
  // Takes the old page off the screen first; if the request fails, the entries stay hidden.
  hideItem();
  engine().releaseUnusedAssets();
  // A task started while the panel is hidden ends at once, before its request goes out.
  run(startGetDataList());
}

// Builds the page in a local and moves it to out only at the end, so on failure out is untouched
// and problem holds the reason.
bool obj_networkPanel::readPage(const Json& body, Page& out, std::string& problem) {
  if (!body.is_object()) {
    problem = "list reply: no object";
    return false;
  }
  DesignForms::ListReader r{body, {}};
  Page page;
  page.ttlCnt = r.small("ttlCnt");
  page.getCnt = r.small("getCnt");
  // Must come before the resize: a negative count cast to size_t would become an enormous size.
  if (r.problem.empty() && (page.getCnt < 0 || page.getCnt > PAGEITEMCNT))
    r.problem = "list reply: getCnt " + std::to_string(page.getCnt) + " out of 0.." + std::to_string(PAGEITEMCNT);
  if (!r.problem.empty()) {
    problem = r.problem;
    return false;
  }
  page.items.resize(size_t(page.getCnt));
  // Stops at the first entry that cannot be read, and that entry's problem refuses the whole
  // reply.
  for (int32_t i = 0; i < page.getCnt && r.problem.empty(); ++i)
    r.problem = DesignForms::readListEntry(body, i, page.items[size_t(i)]);
  if (!r.problem.empty()) {
    problem = r.problem;
    return false;
  }
  out = std::move(page);
  return true;
}

Task obj_networkPanel::startGetDataList() {
  auto req = util_Net::postSigned(kListScript, {{"PAGEITEMCNT", std::to_string(PAGEITEMCNT)},
                                                {"pageCnt", std::to_string(m_pageCnt)},
                                                {"selectMode", std::to_string(m_selectMode)}});
  co_await waitFor(req);
  // With true as second argument a success code comes only with a success status, so
  // endGetDataList can decide by the code alone.
  util_Net::SignedResult res = util_Net::validateSigned(*req, true);
  if (res.status == util_Net::DATA_SVSTATUS_SUCCESS) {
    Page page;
    std::string problem;
    // A reply that cannot be read whole leaves the page as it was.
    if (readPage(res.body, page, problem)) {
      m_ttlSWCnt = page.ttlCnt;
      m_getswCnt = page.getCnt;
      // Rounds up without adding to ttlCnt first: 13 designs give 2 + 1 = 3 pages, 12 give 2, and
      // 0 give 0.
      m_ttlPageCnt = page.ttlCnt / PAGEITEMCNT + (page.ttlCnt % PAGEITEMCNT != 0 ? 1 : 0);
      m_saveItemInfoArr = std::move(page.items);
    } else {
      util::showAppXLog(problem);
      // The server reported success but its data is unusable, so the code is changed to send
      // endGetDataList down the failure path.
      res.code = util_Net::DATA_ERROR_DATA;
    }
  }
  req.reset();
  endGetDataList(res.status, res.code);
}

void obj_networkPanel::endGetDataList(int64_t retStatus, int32_t retCode) {
  util::showAppXLog("endGetDataList " + std::to_string(retStatus) + " " + std::to_string(retCode));
  if (retCode != util_Net::DATA_ERROR_SUCCESS) {
    if (m_obj_msgPanel) m_obj_msgPanel->openPanl(kConnectFailureText);
  } else {
    setItem();
  }
  // Reached on success and failure alike; otherwise the indicator would stay over the panel.
  showIndicator(false);
}

void obj_networkPanel::setItem() {
  hideItem();
  // Bounded by the reply's count, the number of entries and the stored records, so no index can
  // leave either array. Entries beyond the count stay hidden from the hideItem call above.
  for (int32_t i = 0; i < m_getswCnt && i < PAGEITEMCNT && size_t(i) < m_saveItemInfoArr.size(); ++i)
    if (auto& entry = m_pref_networkPanelArr[size_t(i)]) entry->showItem(i, m_saveItemInfoArr[size_t(i)]);
  if (m_pageText)
    m_pageText->setText(m_ttlPageCnt >= 1 ? std::to_string(m_pageCnt) + " / " + std::to_string(m_ttlPageCnt) : "");
  show(m_leftBtn, false);
  show(m_rightBtn, false);
  // With 3 pages, page 1 shows only the right arrow, page 2 both and page 3 only the left. With
  // one page or none, both stay hidden.
  if (m_ttlPageCnt >= 2) {
    show(m_leftBtn, m_pageCnt != 1);
    show(m_rightBtn, m_pageCnt < m_ttlPageCnt);
  }
}

void obj_networkPanel::hideItem() {
  for (auto& entry : m_pref_networkPanelArr)
    if (entry) entry->hidePanl();
}

void obj_networkPanel::hidePanl() {
  util::showAppXLog("hidePanl");
  m_linkedInfoNo = 0;
  // Hiding the panel also ends its running tasks, so an answer still on its way is dropped.
  object().setActive(false);
  hideItem();
  engine().releaseUnusedAssets();
}

void obj_networkPanel::selectItem(const saveItemInfo& in_saveItemInfo) {
  // Keeps a copy, because selectItem2 needs the record after the user confirms, apart from
  // whatever the list then holds.
  m_saveItemInfoLoad = in_saveItemInfo;
  if (m_obj_tiaraPanelNW) setSaveData(*m_obj_tiaraPanelNW, m_saveItemInfoLoad);
  show(m_dlDataKakuninnPanel, true);
}

void obj_networkPanel::hidedlDataKakuninnPanel() {
  show(m_dlDataKakuninnPanel, false);
  if (m_obj_tiaraPanelNW) m_obj_tiaraPanelNW->delAllJWSub();
  // A followed link showed nothing but this design: no is back to the editor.
  if (m_linkedInfoNo != 0) hidePanl();
}

void obj_networkPanel::selectItem2() {
  util::showAppXLog("selectItem2");
  // From here a linked design is downloaded as one from the list: the panel stays open until
  // its count has gone out.
  const bool linked = m_linkedInfoNo != 0;
  // Has to be cleared before hidedlDataKakuninnPanel runs, which would otherwise hide the panel
  // and keep the count request from going out.
  m_linkedInfoNo = 0;
  // False when the canvas refuses the design, and also when there is no main canvas to put it on.
  const bool taken = m_obj_tiaraPanel && showPanel2(*m_obj_tiaraPanel, m_saveItemInfoLoad);
  hidedlDataKakuninnPanel();
  if (!taken) {  // refused, and said so: the editor stays as it was, out of preview
    if (linked) hidePanl();
    return;
  }
  // If the controller is gone or has no such operation, preview mode is skipped but the download
  // is still counted.
  if (m_go_Main)
    if (auto* enter = m_go_Main->findOp("onPREVIEWBtn2")) (*enter)({});
  onAddDlCnt(m_saveItemInfoLoad);
}

Json obj_networkPanel::toJson() const {
  Json items = Json::array();
  // Before the first reply the array already holds six blank records, but m_getswCnt is 0, so
  // "items" comes out empty.
  for (int32_t i = 0; i < m_getswCnt && size_t(i) < m_saveItemInfoArr.size(); ++i) {
    const saveItemInfo& r = m_saveItemInfoArr[size_t(i)];
    Json jewels = Json::array();
    for (int32_t j = 0; j < r.jitemCnt && size_t(j) < r.structJewelArr.size(); ++j)
      jewels.push_back(DesignForms::valuesOf(r.structJewelArr[size_t(j)]));
    items.push_back(Json{{"infoNo", r.infoNo},
                         {"baseID", r.baseID},
                         {"basecolorType", r.basecolorType},
                         {"baseColors", DesignForms::valuesOf(r)},
                         {"goodCnt", r.goodCnt},
                         {"chkGood", r.chkGood},
                         {"dlcnt", r.dlcnt},
                         {"jitemCnt", r.jitemCnt},
                         {"jewels", std::move(jewels)}});
  }
  return Json{{"open", object().activeSelf()}, {"pageCnt", m_pageCnt},   {"ttlPageCnt", m_ttlPageCnt},
              {"ttlSWCnt", m_ttlSWCnt},        {"getswCnt", m_getswCnt}, {"selectMode", m_selectMode},
              {"items", std::move(items)}};
}

// ---- actions ----

void obj_networkPanel::onGood(const saveItemInfo& in_saveItemInfo) {
  // The request goes out half a second later and takes the design number from this copy.
  m_saveItemInfogood = in_saveItemInfo;
  showIndicator(true);
  after(0.5f, [this] { onGood2(); });
}

void obj_networkPanel::onGood2() { run(startGoodItem()); }

Task obj_networkPanel::startGoodItem() {
  return util_Net::signedRequest(kGoodScript, {{"infoNo", std::to_string(m_saveItemInfogood.infoNo)}}, true,
                                 [this](int64_t s, int32_t c) { endGoodItem(s, c); });
}

// The result is only logged: a failed like gives no message, and the count on screen is not
// changed here.
void obj_networkPanel::endGoodItem(int64_t retStatus, int32_t retCode) {
  util::showAppXLog("endGoodItem " + std::to_string(retStatus) + " " + std::to_string(retCode));
  showIndicator(false);
}

void obj_networkPanel::showTuuhou(const saveItemInfo& in_saveItemInfo) {
  m_saveItemInfoTuuhou = in_saveItemInfo;
  show(m_tuuhouKakuninnPanel, true);
}

void obj_networkPanel::closeTuuhou() { show(m_tuuhouKakuninnPanel, false); }

// Runs when the report question is confirmed. The question stays open behind the indicator until
// endTuuhoItem closes it.
void obj_networkPanel::onTuuhou() {
  showIndicator(true);
  after(0.5f, [this] { onTuuho2(); });
}

void obj_networkPanel::onTuuho2() { run(startTuuhoItem()); }

Task obj_networkPanel::startTuuhoItem() {
  return util_Net::signedRequest(kTuuhouScript, {{"infoNo", std::to_string(m_saveItemInfoTuuhou.infoNo)}}, true,
                                 [this](int64_t s, int32_t c) { endTuuhoItem(s, c); });
}

void obj_networkPanel::endTuuhoItem(int64_t retStatus, int32_t retCode) {
  util::showAppXLog("endTuuhoItem " + std::to_string(retStatus) + " " + std::to_string(retCode));
  // The question closes whether or not the server accepted the report; only the log tells the
  // difference.
  closeTuuhou();
  showIndicator(false);
}

void obj_networkPanel::onAddDlCnt(const saveItemInfo& in_saveItemInfo) {
  // Shares this field with onGood, so it replaces the record of the last like. The request reads
  // it one frame later.
  m_saveItemInfogood = in_saveItemInfo;
  run(nextFrameThen(&obj_networkPanel::onAddDlCnt2));
}

Task obj_networkPanel::nextFrameThen(void (obj_networkPanel::*fn)()) {
  co_await nextFrame();
  (this->*fn)();
}

void obj_networkPanel::onAddDlCnt2() {
  // The request must start before hidePanl, since a task started on a hidden panel ends before
  // sending.
  run(startAddDlCnt());
  hidePanl();
}

Task obj_networkPanel::startAddDlCnt() {
  // The panel hides right after this request goes out, which ends the task; its answer is unused.
  return util_Net::signedRequest(kDlScript, {{"infoNo", std::to_string(m_saveItemInfogood.infoNo)}}, true, {});
}

// ---- links ----

void obj_networkPanel::copyLink(const saveItemInfo& in_saveItemInfo) {
  util::showAppXLog("copyLink");
  // The callback captures copies of the two handles and not the panel, so it does not depend on
  // the panel when the clipboard answers. The message panel is used only when there is no notice.
  engine().clipboard().copy(util_Net::designLink(in_saveItemInfo.infoNo),
                            [notice = m_obj_undoNotice, msg = m_obj_msgPanel](const Status& st) {
                              if (!st) util::showAppXLog(st.error());
                              const char* text = st ? kLinkCopiedText : kLinkNotCopiedText;
                              if (notice) notice->openNotice(text, {});
                              else if (msg) msg->openPanl(text);
                            });
}

void obj_networkPanel::openLinked(int64_t infoNo) {
  util::showAppXLog("openLinked " + std::to_string(infoNo));
  hideItem();
  show(m_dlDataKakuninnPanel, false);
  show(m_listCard, false);
  m_linkedInfoNo = infoNo;
  // Drops the design of an earlier link, so that it cannot be shown if the server does not have
  // the new one.
  m_linkedItem.reset();
  // Must precede run, because the request is sent only while the panel is active.
  object().setActive(true);
  showIndicator(true);
  run(startGetDataItem());
}

Task obj_networkPanel::startGetDataItem() {
  // A local copy, so the reply is checked against the number that was sent even if m_linkedInfoNo
  // changes during the wait.
  const int64_t wanted = m_linkedInfoNo;
  auto req = util_Net::postSigned(kItemScript, {{"infoNo", std::to_string(wanted)}});
  co_await waitFor(req);
  util_Net::SignedResult res = util_Net::validateSigned(*req, true);
  if (res.status == util_Net::DATA_SVSTATUS_SUCCESS) {
    // The reply has the shape of a list page of at most one design: none when the number
    // names no listed design.
    Page page;
    std::string problem;
    // Refuses an unreadable reply, more than one design, or a single design with another number.
    // In the last two cases problem is empty, hence the fixed log text. An empty page passes and
    // leaves m_linkedItem unset.
    if (!readPage(res.body, page, problem) || page.getCnt > 1 || (page.getCnt == 1 && page.items[0].infoNo != wanted)) {
      util::showAppXLog(problem.empty() ? "design reply: not the design asked for" : problem);
      res.code = util_Net::DATA_ERROR_DATA;
    } else if (page.getCnt == 1) {
      m_linkedItem = std::move(page.items[0]);
    }
  }
  req.reset();
  endGetDataItem(res.status, res.code);
}

void obj_networkPanel::endGetDataItem(int64_t retStatus, int32_t retCode) {
  util::showAppXLog("endGetDataItem " + std::to_string(retStatus) + " " + std::to_string(retCode));
  showIndicator(false);
  // The order matters: m_linkedItem is also empty after a failed request, so the code is tested
  // first to tell a connection failure from a design that is not listed.
  const char* failure = retCode != util_Net::DATA_ERROR_SUCCESS ? kConnectFailureText
                        : !m_linkedItem                         ? kNoSuchDesignText
                                                                : nullptr;
  if (failure) {
    hidePanl();
    if (m_obj_msgPanel) m_obj_msgPanel->openPanl(failure);
    return;
  }
  // m_linkedInfoNo is still set here, which is how Cancel knows to close the whole panel.
  selectItem(*m_linkedItem);
}
