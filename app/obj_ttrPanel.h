#pragma once
// The six-step tutorial over the editor, shown until it has been completed once. Each step
// control performs the real editor action for the user and then shows the next control; the
// last one records the tutorial as done, clears the design and returns to the title screen.
// While it is open it holds the keyboard focus and swallows every key, so no key edits the
// design behind it.
#include "editor/obj_selectPanel.h"
#include "editor/pref_selectItemPanel.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/Object.h"

class go_Main;

class obj_ttrPanel : public Component, public KeyTarget {
 public:
  const char* typeName() const override { return "obj_ttrPanel"; }
  void awake() override;
  void update(float dt) override;
  bool keyDown(SDL_Keycode) override { return true; }
  bool textInput(const std::string&) override { return true; }
  void showPanel();
  void hidePanel();
  void hideBtn();
  void onBtn1();
  void onBtn2();
  void onBtn3();
  void onBtn4();
  void onBtn5();
  void onBtn6();

  Handle<go_Main> m_go_Main;
  Handle<obj_selectPanel> m_obj_selectPanel;
  Handle<pref_selectItemPanel> m_pref_selectItemPanel10001;
  Handle<pref_selectItemPanel> m_pref_selectItemPanel100000;
  Handle<Object> m_ttrBtn1, m_ttrBtn2, m_ttrBtn3, m_ttrBtn4, m_ttrBtn5, m_ttrBtn6;
};
