#pragma once
// The checks an uploaded design must pass. Names, places and accepted ranges of its fields come
// from the field table (platform/core/DesignFields.h): the upload sends a jewel field as "jw" +
// name + jewel index.
#include "platform/core/PartsCatalogue.h"
#include "server/base/Outcome.h"
#include "server/protocol/FormBody.h"
#include "server/store/Design.h"

class DesignForm {
 public:
  // Every field present once, an integer in its range, and every part id in the catalogue.
  // Jewel fields beyond "jitemCnt" are ignored.
  static Outcome<Design> read(const FormBody& form, const PartsCatalogue& catalogue);
  // The optional number of the design it remixes: 0 when the field is absent, else a positive
  // integer (anything else refuses the upload).
  static Outcome<int64_t> remixSource(const FormBody& form);
};
