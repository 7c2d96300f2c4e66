#pragma once
// A design as one self-contained SVG document of the canvas frame (TiaraFrame::kWidth x
// kHeight, transparent): the art it uses inlined once each in <defs>, each base layer and jewel
// a <use> of it, tinted by an feColorMatrix filter that multiplies every pixel by the colour,
// in sRGB as the app multiplies (one filter per distinct colour; white needs none). What the
// frame does not hold is clipped. Parts without art (none, once ArtLibrary loaded) are left
// out, as the app leaves them out. Only numbers the server formats and ids of its own art are
// written into the document, so no outside text can reach it.
#include <string>

#include "server/picture/ArtLibrary.h"
#include "server/picture/Drawing.h"

class DesignSvg {
 public:
  static std::string compose(const Drawing& drawing, const ArtLibrary& art);
};
