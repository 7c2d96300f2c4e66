#pragma once
// The parts catalogue, kept as data in assets/catalogue.json and read by both the app (to lay
// out the palettes) and the data server (to refuse part ids that do not exist).
//
// {"bases":    [{"id":10000, "colorType":1, "name":"Classic band"}, ...],
//  "jewels":   [{"id":100000, "colorType":1, "scale":1.0, "name":"Round brilliant"}, ...],
//  "patterns": [{"id":110001, "name":"None"}, ...]}
#include <string>
#include <vector>

#include "platform/core/Result.h"

struct CatalogueItem {
  int id = 0;
  int colorType = 1;
  float scale = 1.0f;
  std::string name;
};

struct PartsCatalogue {
  std::vector<CatalogueItem> bases;
  std::vector<CatalogueItem> jewels;
  std::vector<CatalogueItem> patterns;

  static Result<PartsCatalogue> load(const std::string& path);
  static Result<PartsCatalogue> parse(const std::string& text);
  // The shipped catalogue (see ShippedFiles); the error names where it was looked for.
  static Result<std::string> defaultPath();
  // The catalogue shipped with the app, read once per process from shippedPath(); empty when
  // it cannot be read (the app checks it with load() at start and stops when it cannot).
  static const PartsCatalogue& shipped();
  // Where shipped() reads; defaultPath() unless set, which must happen before its first use.
  static const std::string& shippedPath();
  static void setShippedPath(std::string path);

  bool hasBase(int id) const;
  bool hasJewel(int id) const;
  const CatalogueItem* base(int id) const;
};
