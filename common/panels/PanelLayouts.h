#pragma once
// Layouts of the small panels, shared by both screens. Each panel starts hidden.
#include <string>

#include "common/panels/newVarAppPael.h"
#include "common/panels/obj_confirmPanel.h"
#include "common/panels/obj_gamePanel.h"
#include "common/panels/obj_msgPanel.h"
#include "common/panels/obj_reviewPanel.h"
#include "common/panels/obj_undoNotice.h"
#include "platform/UiKit.h"

class Object;

// The side of the smallest control, in UI units: on a 390-point-wide phone (1440 units across)
// a finger's 44 points and a little more.
constexpr float kTouchSide = 168;

// A button with text, kTouchSide tall for the finger, its icon and text drawn as on a button
// `drawnHeight` tall, so that a short word still fits a narrow button.
Object& touchButton(Object& parent, const std::string& name, Vec2 pos, float width, const std::string& text,
                    const std::string& icon, Handle<Component> target, const std::string& op,
                    ui::Style style = ui::Style::Primary, float drawnHeight = 116);

obj_msgPanel& buildMsgPanel(Object& parent, const std::string& name);
obj_reviewPanel& buildReviewPanel(Object& parent, const std::string& name);
obj_gamePanel& buildGamePanel(Object& parent, const std::string& name);
newVarAppPael& buildNewVersionPanel(Object& parent, const std::string& name);
// A turning sparkle with a caption, shown while something is under way. A blocking one dims
// the screen and takes every tap; the other leaves the screen usable.
Object& buildIndicator(Object& parent, const std::string& name, const std::string& caption, bool blocking);
// The "Undo" notice: a slim bar near the top of the screen that leaves the rest usable.
obj_undoNotice& buildUndoNotice(Object& parent, const std::string& name);
// A yes/no question over the screen.
obj_confirmPanel& buildConfirmPanel(Object& parent, const std::string& name);
