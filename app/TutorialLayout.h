#pragma once
// Layout of the tutorial: a veil over the whole screen with a hole at the shown step, and six
// step controls. Steps 1 to 5 lie over the real control they stand for (step 5 over the
// preview's overlay), with a pointer and a caption beside; 6 is a card in the middle. While the
// panel is open only the shown step control can be pressed.
#include "app/obj_ttrPanel.h"

class Object;
class go_Main;

obj_ttrPanel& buildTtrPanel(Object& parent, go_Main& main, obj_selectPanel& select);
