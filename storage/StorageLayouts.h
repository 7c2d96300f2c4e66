#pragma once
// Layouts of the editor screen's storage panels. Each starts hidden.
#include "common/panels/obj_msgPanel.h"
#include "editor/obj_tiaraPanel.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "storage/obj_selectDataPanel.h"

// The save confirmation "m_saveKakuninPanel": "doSave" and "hideSave" call the operations of
// the same name of `main`.
Object& buildSaveKakuninPanel(Object& parent, Handle<Component> main);
// The save list "m_obj_selectDataPanel": six entries "m_pref_loadItemPanel0".."5" (each with
// its own small canvas, "onSelect" and "onDelItem"), in two columns of three, the no-data text
// "m_nodataText", the close control "hidePanl", the load confirmation
// "m_loadDataKakuninnPanel" ("selectItem2", "selectItemClose") and the delete confirmation
// "m_delKakuninPanel" ("delItem2", "hideKakuninn").
obj_selectDataPanel& buildSelectDataPanel(Object& parent, Handle<Component> main, obj_tiaraPanel& mainCanvas);
// Failures of the list and of the entries' canvases go to `msg`.
void wireSelectDataPanel(obj_selectDataPanel& panel, Handle<obj_msgPanel> msg);
