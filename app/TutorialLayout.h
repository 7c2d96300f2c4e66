#pragma once
// Layout of the tutorial: six coach marks, one per step, each the tap target of its step.
// Steps 1 to 4 sit beside the real control they stand for; 5 covers the whole screen and 6 is
// a card in the middle over a soft veil. The panel itself takes no taps: the rest of the editor
// stays usable while a coach mark shows.
#include "app/obj_ttrPanel.h"

class Object;
class go_Main;

obj_ttrPanel& buildTtrPanel(Object& parent, go_Main& main, obj_selectPanel& select);
