#pragma once
// Layouts of the editor screen's gallery panels. Each starts hidden.
#include "common/panels/obj_msgPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "gallery/obj_networkPanel.h"
#include "gallery/obj_sharePanel.h"
#include "platform/Component.h"
#include "platform/Object.h"

// The gallery "m_obj_networkPanel": the sort buttons "onMode1".."onMode4", six entries
// "m_pref_networkPanel0".."5" in two columns of three (each with its own small canvas, the tap
// area "onSelectSW", "onGood" with the like count "m_goodCnt", the download count "m_dlCnt",
// "onTuuhou" and "onCopyLink"), the page controls "m_leftBtn", "m_pageText", "m_rightBtn", the close control
// "hidePanl", the download confirmation "m_dlDataKakuninnPanel" ("selectItem2",
// "hidedlDataKakuninnPanel") with its preview canvas, the report confirmation
// "m_tuuhouKakuninnPanel" ("onTuuhou", "closeTuuhou") and the activity indicator "m_Indicator".
// `main` is the component whose "onPREVIEWBtn2" a download calls.
obj_networkPanel& buildNetworkPanel(Object& parent, Handle<Component> main, obj_tiaraPanel& mainCanvas);
// The upload "m_obj_sharePanel": the question with "onShare" and "hidePanl", and its activity
// indicator "m_Indicator", which takes every tap while the upload is under way.
obj_sharePanel& buildSharePanel(Object& parent, obj_tiaraPanel& mainCanvas);
// Failures and outcomes of both panels, and of the gallery's canvases, go to `msg`.
void wireGalleryPanels(obj_networkPanel& gallery, obj_sharePanel& share, Handle<obj_msgPanel> msg);
