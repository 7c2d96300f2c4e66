#pragma once
// Reads a whole file into memory; the error names the file.
#include <string>

#include "platform/core/Result.h"

Result<std::string> readWholeFile(const std::string& path);
