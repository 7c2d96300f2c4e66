#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// MD5 of the bytes of `text` (UTF-8 as given), as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view text);
// MD5 of the pieces one after another, as of their concatenation, without joining them.
std::string md5Hex(std::initializer_list<std::string_view> pieces);
