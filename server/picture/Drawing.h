#pragma once
// What a drawing of a design shows, in the canvas's units (see TiaraFrame): the base with one
// colour per layer it uses, and the jewels in drawing order. Colours are 0..1 per channel;
// each picture is multiplied by its colour, as the app tints it.
#include <array>
#include <vector>

struct Drawing {
  struct Rgb {
    float r = 1, g = 1, b = 1;
  };
  struct Jewel {
    int id = 0;
    float x = 0, y = 0;  // the centre, y up
    float scale = 1;
    float angle = 0;  // degrees, counter-clockwise
    Rgb tint;
  };

  int baseId = 0;
  int colorType = 1;  // how many base layers are drawn, 1 to 3
  std::array<Rgb, 3> baseColors;
  std::vector<Jewel> jewels;
};
