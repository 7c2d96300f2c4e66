#pragma once
// The tiara canvas's geometry, shared by the app's canvas and the server's drawing of a design,
// so both place the same art in the same frame. Units are the canvas's own (y up, the origin at
// the frame's centre): the base layers fill the frame, and a jewel is a square of kJewelSide
// centred on its position, scaled, then turned counter-clockwise by its angle in degrees.
struct TiaraFrame {
  static constexpr float kWidth = 1500;
  static constexpr float kHeight = 1100;
  static constexpr float kJewelSide = 160;
};
