#pragma once
// Draws one tiara design: three stacked base layers and, above them, a jewel layer holding one
// jewel view per placed jewel. The main canvas (m_isMain) is the editor's working surface: its
// edits go into the design model (DesignModel) and its views follow the model's changes.
// Secondary canvases only display records, from a list of their own (m_listJewel), and never
// write the model.
//
// This class draws, keeps the views and writes the model; it owns one part for each other
// concern and keeps the operations the buttons, scripts and jewel views call, which hand the
// work to them: the input (TiaraInput: move buttons, keys, wheel, pinch, taps, drags),
// symmetry and snapping (TiaraSymmetry), duplicate and the drawing order (TiaraArrange).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/panels/obj_msgPanel.h"
#include "common/panels/obj_undoNotice.h"
#include "editor/DesignHistory.h"
#include "editor/DesignModel.h"
#include "editor/TiaraArrange.h"
#include "editor/TiaraInput.h"
#include "editor/TiaraSymmetry.h"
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

  obj_tiaraPanel();
  ~obj_tiaraPanel() override;
  const char* typeName() const override { return "obj_tiaraPanel"; }
  void awake() override;

  // Draws the base layers from the model; on the main canvas, makes the jewel views again from
  // the model when they were taken away by a deletion (or never made on this screen).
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
  // A deletion takes every view away and makes them again a tenth of a second later; this
  // makes them at once (a palette press in between).
  void ensureJewelViews();
  pref_jewelItemPanel* selected() const;
  // The jewels this canvas shows, in drawing order: the model's on the main canvas, its own
  // list on a secondary one.
  std::vector<structJewel> jewels() const;
  // The main canvas's views follow the model from now on (the layout calls it).
  void observeModel();

  // Desktop keys, the wheel and touch gestures on the main canvas: TiaraInput says which.
  bool keyDown(SDL_Keycode key) override;
  bool scroll(float dy) override;
  bool pinchBegin() override;
  void pinch(float factor, float degrees) override;
  void pinchEnd() override;
  bool fingerTap(int fingers) override;
  // Whether something outside this canvas takes a tap at the middle of the canvas or at
  // `world`: a panel lies over it.
  bool covered(Vec2 world) const;

  // ---- history (main canvas only) ----
  // The history of the design; none on a secondary canvas.
  DesignHistory* history();
  // Called by every edit before it changes the design.
  void noteEdit(DesignHistory::Kind kind);
  // Undo and redo do nothing while editing is locked (preview).
  void onUndoBtn();
  void onRedoBtn();
  // Puts a design state back: the model (its views follow), the background. The jewel that
  // was selected stays selected when it still exists; twin links come back while symmetry is on.
  void restoreState(const DesignState& state);
  DesignState captureState();
  // The background panel whose layers the history records; set by the screen's layout.
  Handle<obj_backColorPanel> m_backPanel;
  // The short "Undo" notice after a clear or a drag-to-delete.
  Handle<obj_undoNotice> m_undoNotice;

  // ---- duplicate and layer order (TiaraArrange) ----
  void onDuplicateBtn();
  void onForwardBtn();
  void onBackwardBtn();
  void onFrontBtn();
  void onToBackBtn();
  void moveInOrder(int32_t to);

  // ---- dragging (TiaraInput) ----
  // A jewel view tells its canvas when a drag starts, moves and ends.
  void dragBegan(pref_jewelItemPanel& view);
  void dragMoved(pref_jewelItemPanel& view);
  void dragEnded(bool deleted);
  static constexpr float kDeleteBelowY = TiaraInput::kDeleteBelowY;

  // ---- symmetry and snapping (TiaraSymmetry) ----
  void onSymmetryBtn();
  void setSymmetry(bool on);
  bool symmetry() const { return m_symmetry->on(); }
  // The edit id of a jewel's twin, or 0.
  int32_t twinOf(int32_t itemAddID) const;
  static constexpr float kSnapDistance = TiaraSymmetry::kSnapDistance;

  // What the message panel says when a jewel cannot be added because the design is full.
  static constexpr const char* kFullText = "jewel full";
  // Says the design is full.
  void tellFull();
  // The view of the jewel with this edit id, or null.
  pref_jewelItemPanel* viewOf(int32_t itemAddID) const;

  // ---- the other members' selections (a shared room) ----
  // Outlines, around each named jewel (by edit id), in that member's colour: a rounded frame
  // with a dot at its corner, unlike the own selection frame. Each outline is a child of the
  // jewel's view, so it follows the jewel as it moves, scales and turns, and goes with it; a
  // jewel named but not on the canvas shows nothing until a view of it is made. Two members on
  // one jewel get two frames, one around the other.
  using OthersSelection = std::vector<std::pair<int32_t, Color>>;
  void setOthersSelection(OthersSelection selection);
  const OthersSelection& othersSelection() const { return m_othersSelection; }
  static constexpr const char* kOthersFrameName = "m_othersWaku";

  // The parts, for the screen's layout to hand them the objects they drive.
  TiaraInput& inputPart() { return *m_input; }
  TiaraSymmetry& symmetryPart() { return *m_symmetry; }
  TiaraArrange& arrangePart() { return *m_arrange; }

  Handle<Image> m_img_base1, m_img_base2, m_img_base3;
  Handle<Object> m_base1, m_base2, m_base3;
  Handle<Object> m_Rect_jewePanel;
  Handle<pref_jewelItemPanel> m_pref_jewelItemPanelSelect;
  Handle<Object> m_moveBtnPanel;
  Handle<Object> m_btnPanelMove;
  Handle<Object> m_zyuuziBtnOn, m_zyuuziBtnOff;
  Handle<Text> m_cntText;
  Handle<obj_msgPanel> m_obj_msgPanel;
  // The shown jewels of a secondary canvas, in drawing order (the main canvas shows the model's).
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
  std::unique_ptr<TiaraInput> m_input;
  std::unique_ptr<TiaraSymmetry> m_symmetry;
  std::unique_ptr<TiaraArrange> m_arrange;
  OthersSelection m_othersSelection;
  // Makes every view's outlines again from m_othersSelection.
  void drawOthersSelection();
  bool m_viewsPending = false;  // a deletion took the views away; they come back from the model
  DesignModel& model() const { return DesignModel::current(); }
  void designChanged(const DesignChange& change);
  // Takes every view away and makes one for each of the model's jewels in drawing order,
  // frames off.
  void rebuildJewelViews();
};
