#pragma once
// Draws one tiara design: three stacked base layers and, above them, a jewel layer holding one
// jewel view per placed jewel. The main canvas (m_isMain) is the editor's working surface and
// writes the design model; secondary canvases only display records and never write the
// model's flags or count.
//
// Besides the model, each canvas keeps m_listJewel, the records of the jewels it shows, in
// drawing order. Saving and uploading read the jewels from this list.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/panels/obj_msgPanel.h"
#include "common/panels/obj_undoNotice.h"
#include "editor/DesignHistory.h"
#include "editor/structJewel.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Pointer.h"
#include "platform/Shape.h"
#include "platform/Text.h"

class pref_jewelItemPanel;
class obj_backColorPanel;

class obj_tiaraPanel : public Component, public KeyTarget, public PointerTarget, public GestureTarget {
 public:
  static constexpr float SAVE_PRM = 100000.0f;
  static constexpr float SAVE_PRM2 = 100000.0f;

  const char* typeName() const override { return "obj_tiaraPanel"; }
  void awake() override;

  // Draws the base layers from the model; rebuilds the jewel views from the model when the
  // list is empty.
  void showPanelSub();
  // Draws the three base layers: layer 1 always, layers 2 and 3 as the colour type says.
  void drawBase(int32_t baseID, int32_t colorType, Color c1, Color c2, Color c3);
  void showPanel();
  void updateCnt();
  void addJewel(int32_t itemID, int32_t itemColortype, float defaultscale, Color in_Color);
  void addItem(structJewel in_structJewel);
  void setSelect(pref_jewelItemPanel* in_pref_jewelItemPanel);
  void offWaku();
  void jewelInfoChg(int32_t index, float rotate, float sacle, Vec2 pos, Color in_color, int32_t itemAddID);
  void onDellItem(int32_t itemIndex, pref_jewelItemPanel* in_pref_jewelItemPanel);
  void delAllJW();
  void delAllJWSub();
  void delAllJWSub2();
  void forgetRememberedScale();
  void doColor(Color in_Color);

  // Move-button panel.
  void onmoveBtnPanel();
  void offmoveBtnPanel();
  void onzyuuziBtn();
  void offzyuuziBtn();
  void onzoomBtn();
  void onpannBtn();
  void onupBtn();
  void ondownBtn();
  void onLeftBtn();
  void onRightBtn();
  void onLRoBtn();
  void onRRoBtn();
  void onDelBtn();

  // Makes a new jewel view from the template as the last child of the jewel layer. Its
  // selection frame starts on, as the template has it; showObj names it "jewel_slot<slot>".
  // On a secondary canvas the view takes no touches.
  pref_jewelItemPanel& makeJewelView();
  // While locked (preview mode) no jewel can be selected, moved, nudged, scaled, turned, tinted
  // or deleted, by touch or by key; the design view may still be turned as a whole.
  void setEditLocked(bool locked);
  bool editLocked() const { return m_editLocked; }
  // Brings back the jewel views after a deletion, before anything reads the list (saving and
  // uploading read the jewels from it): inside the tenth of a second after a deletion it is empty.
  void ensureJewelViews();
  pref_jewelItemPanel* selected() const;

  // Desktop keys on the main canvas: Delete, arrows, + and -, [ and ], Ctrl+D, Page Up/Down,
  // Home and End go to the selected jewel; without one, or while a panel covers it, they are
  // left to others. Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo.
  bool keyDown(SDL_Keycode key) override;

  // ---- history (main canvas only) ----
  // The history of the design; none on a secondary canvas.
  DesignHistory* history();
  // Called by every edit before it changes the design.
  void noteEdit(DesignHistory::Kind kind);
  // Undo and redo do nothing while editing is locked (preview).
  void onUndoBtn();
  void onRedoBtn();
  // Puts a design state back: model slots, base, background, views in list order. The jewel
  // that was selected stays selected when it still exists.
  void restoreState(const DesignState& state);
  DesignState captureState();
  // The background panel whose layers the history records; set by the screen's layout.
  Handle<obj_backColorPanel> m_backPanel;
  // Told after the history put a state back, so the palette's colour buttons follow.
  std::function<void()> m_onRestored;
  // The short "Undo" notice after a clear or a drag-to-delete.
  Handle<obj_undoNotice> m_undoNotice;

  // ---- duplicate and layer order ----
  // A copy of the selected jewel, a little offset and selected; nothing at 100 jewels.
  void onDuplicateBtn();
  // Moves the selected jewel one place up or down the drawing order, or to the top or bottom.
  void onForwardBtn();
  void onBackwardBtn();
  void onFrontBtn();
  void onToBackBtn();
  // Moves the selected jewel to place `to` of the drawing order; the records move among the
  // slots in use so that slot order equals drawing order (a rebuild keeps the order).
  void moveInOrder(int32_t to);

  // ---- dragging ----
  // A jewel view tells its canvas when a drag starts, moves and ends: one history step per
  // drag, and the delete zone shown (and lit while the jewel would go).
  void dragBegan(pref_jewelItemPanel& view);
  void dragMoved(pref_jewelItemPanel& view);
  void dragEnded(bool deleted);
  static constexpr float kDeleteBelowY = -1130.0f;

  // ---- wheel and touch gestures (main canvas) ----
  // The wheel scales the selected jewel, with Shift it turns it; a pinch scales and a twist
  // turns it, as one history step; a two-finger tap undoes, a three-finger tap redoes. All go
  // through the edit buttons' operations, so their limits hold.
  bool scroll(float dy) override;
  bool pinchBegin() override;
  void pinch(float factor, float degrees) override;
  void pinchEnd() override;
  bool fingerTap(int fingers) override;

  // ---- symmetry and snapping ----
  // With symmetry on, adding or moving a jewel off the centre line places or moves its twin at
  // (-x, y); scaling, turning (mirrored) and tinting one twin change the other. Twins are linked
  // only while the design is edited: a load, a clear or switching symmetry off unlinks all.
  void onSymmetryBtn();
  void setSymmetry(bool on);
  bool symmetry() const { return m_symmetry; }
  // The edit id of a jewel's twin, or 0.
  int32_t twinOf(int32_t itemAddID) const;
  void clearTwins() { m_twins.clear(); }
  // A dragged jewel snaps to the centre line and to the mirror place of another jewel when
  // within this many jewel-layer units; Alt held drags freely. Guides show where.
  static constexpr float kSnapDistance = 24;
  Handle<Object> m_guideCentre, m_guideMirror;
  Handle<Shape> m_symmetryBtnShape;
  Handle<Object> m_deleteZone;
  Handle<Shape> m_deleteZoneShape;

  Handle<Image> m_img_base1, m_img_base2, m_img_base3;
  Handle<Object> m_base1, m_base2, m_base3;
  Handle<Object> m_Rect_jewePanel;
  Handle<pref_jewelItemPanel> m_pref_jewelItemPanelSelect;
  Handle<Object> m_moveBtnPanel;
  Handle<Object> m_btnPanelMove;
  Handle<Object> m_zyuuziBtnOn, m_zyuuziBtnOff;
  Handle<Text> m_cntText;
  Handle<obj_msgPanel> m_obj_msgPanel;
  std::vector<structJewel> m_listJewel;
  int32_t m_addItemID = 1;
  bool m_isMain = false;
  bool m_PreisPreSelect = false;
  float m_Prescale = 0;
  float m_Prerotate = 0;
  int32_t m_PreItemID = 0;

 private:
  bool m_editLocked = false;
  std::unique_ptr<DesignHistory> m_history;
  bool m_symmetry = false;
  struct Pinch {
    Handle<pref_jewelItemPanel> jewel;
    float startScale = 1;
    int turned = 0;  // turn steps taken in this gesture, + counter-clockwise
  } m_pinch;
  bool m_mirroring = false;                      // a twin being brought along: its own report does not mirror back
  std::unordered_map<int32_t, int32_t> m_twins;  // edit id -> twin's edit id, both ways
  pref_jewelItemPanel* viewOf(int32_t itemAddID) const;
  const structJewel* entryOf(int32_t itemAddID) const;
  // Places or moves the twin of a jewel after its record changed.
  void mirrorToTwin(int32_t itemAddID);
  void unlink(int32_t itemAddID);
  void snap(pref_jewelItemPanel& view);
  void hideGuides();
  // Makes views for the list's records in list order, frames off.
  void showListViews();
  int32_t selectedIndexInList() const;
  // Second half of showPanelSub: when the list is empty, a view for every slot in use.
  void rebuildJewelViews();
};
