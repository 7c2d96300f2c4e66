#pragma once
// A question with Yes and No. Each answer closes the panel and then calls its own function.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/Text.h"

class obj_confirmPanel : public Component {
 public:
  const char* typeName() const override { return "obj_confirmPanel"; }
  void awake() override;
  void openPanl(const std::string& question, std::function<void()> onYes, std::function<void()> onNo);
  void onYes();
  void onNo();

  Handle<Text> m_expText;

 private:
  void answer(bool yes);
  std::function<void()> yes_, no_;
};
