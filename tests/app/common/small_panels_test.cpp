// Guards against: a message panel that queues texts or loses line breaks; link operations that
// open the wrong setting, open it while their panel is still showing, or leave the panel in
// the wrong state; a new-version notice that cannot be opened again after a link.
#include <gtest/gtest.h>

#include "tests/app/app_test_support.h"

using apptest::EditorScreen;

namespace {

// Records how many links had been opened when its object was hidden.
class HideProbe : public Component {
 public:
  int linksWhenHidden = -1;
  void onDisable() override { linksWhenHidden = int(engine().urls().opened().size()); }
};

class SmallPanels : public EditorScreen {
 protected:
  const std::vector<std::string>& links() { return engine_->urls().opened(); }
};

TEST_F(SmallPanels, TheMessagePanelShowsTheLatestTextWithItsLineBreaks) {
  obj_msgPanel& msg = *main->m_obj_msgPanel;
  EXPECT_FALSE(visible("m_obj_msgPanel"));
  msg.openPanl("Save failed");
  msg.openPanl("Failure to\nconnect to servers");
  EXPECT_TRUE(visible("m_obj_msgPanel"));
  EXPECT_EQ(msg.m_expText->text(), "Failure to\nconnect to servers");
  ASSERT_TRUE(tap("m_obj_msgPanel/hidePanl"));
  EXPECT_FALSE(visible("m_obj_msgPanel"));
}

TEST_F(SmallPanels, LinksOpenTheirSettingAndOnlyTheOtherAppsPanelStaysOpen) {
  const Settings& s = Settings::active();
  struct Case {
    std::function<void()> open;
    const char* panel;
    const char* control;
    std::string url;  // empty: no link
    bool staysOpen;
  } cases[] = {
      {[&] { main->m_obj_reviewPanel->showKetteiPanel(); }, "m_obj_reviewPanel", "onOK", s.reviewUrl, false},
      {[&] { main->m_obj_reviewPanel->showKetteiPanel(); }, "m_obj_reviewPanel", "onCancel", "", false},
      {[&] { main->m_obj_gamePanel->openPanel(); }, "m_obj_gamePanel", "onAppLing", s.sibling("Pebblefern"), true},
      {[&] { main->m_obj_gamePanel->openPanel(); }, "m_obj_gamePanel", "onAppLing2", s.sibling("Mossquill"), true},
      {[&] { main->m_obj_gamePanel->openPanel(); }, "m_obj_gamePanel", "onAppLing3", s.sibling("Glimmerock"), true},
      {[&] { main->m_obj_gamePanel->openPanel(); }, "m_obj_gamePanel", "onAppLing4", s.sibling("Sablemint"), true},
      {[&] { main->m_obj_gamePanel->openPanel(); }, "m_obj_gamePanel", "hidePanel", "", false},
      {[&] { main->m_newVarAppPael->openPanl(); }, "m_newVarAppPael", "goShop", s.storeUrl, false},
      {[&] { main->m_newVarAppPael->openPanl(); }, "m_newVarAppPael", "goNews", s.newsUrl, false},
      {[&] { main->m_newVarAppPael->openPanl(); }, "m_newVarAppPael", "hidePanl", "", false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.panel) + "/" + c.control;
    c.open();
    ASSERT_TRUE(visible(c.panel)) << name;
    Object* root = engine_->root().child(c.panel);
    ASSERT_NE(root, nullptr);
    auto& probe = root->add<HideProbe>();
    const size_t before = links().size();
    ASSERT_TRUE(tap(name)) << name;
    EXPECT_EQ(visible(c.panel), c.staysOpen) << name;
    EXPECT_EQ(links().size(), before + (c.url.empty() ? 0 : 1)) << name;
    if (!c.url.empty()) {
      EXPECT_EQ(links().back(), c.url) << name;
    }
    if (!c.staysOpen) {
      EXPECT_EQ(probe.linksWhenHidden, int(before)) << name << ": closed before the link opened";
    }
    root->setActive(false);
  }
  // The notice opens again after a link.
  main->m_newVarAppPael->openPanl();
  EXPECT_TRUE(visible("m_newVarAppPael"));
}

}  // namespace
