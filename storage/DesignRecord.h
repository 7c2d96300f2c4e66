#pragma once
// Moving a design between a tiara canvas and a save record. These are operations of the
// canvas, kept here as free functions taking it because the editor may not depend on storage.
//
// Fixed point: a float times 100000, multiplied in single precision and truncated toward zero
// (0.009f is saved as 899); read back as the integer as a float divided by 100000.
#include <cstdint>
#include <string>

#include "editor/obj_tiaraPanel.h"
#include "editor/structJewel.h"
#include "storage/saveItemInfo.h"

int32_t toFixed(float value);
float fromFixed(int32_t value);

// Jewel j of a record as a placed jewel (alpha 1, no name), slot j, with the given edit id.
structJewel jewelOf(const saveJewelInfo& jewel, int32_t indexPos, int32_t itemAddID);
// Why a record cannot be drawn (more jewels than the 100 slots or its own array, or a negative
// count), or empty when it can.
std::string recordProblem(const saveItemInfo& record);

// Stores the main canvas's design (the model's base and the canvas's jewel list) in the first
// free save slot among the first six and rewrites the files; "Save failed" on a write failure.
void doSaveData(obj_tiaraPanel& canvas);
// Takes a record into the design model and rebuilds the canvas from it (the main canvas).
// False, with the design unchanged and the reason in the message panel, when the record
// cannot be drawn; callers then stay out of preview.
bool showPanel2(obj_tiaraPanel& canvas, saveItemInfo record);
// Shows a record on a canvas without touching the model (secondary canvases).
void setSaveData(obj_tiaraPanel& canvas, saveItemInfo record);
