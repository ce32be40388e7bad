// The stored form of a value in an INI file.
//
// Plain values are stored unchanged (paths, names, numbers). '%', control characters and DEL are
// stored as %XX (two upper-case hex digits), and so are blanks and tabs at either end and a double
// quote at either end, which a reader would otherwise drop, and bytes that are not part of a
// well-formed UTF-8 character, which would make the whole file read as Windows-1251. Decoding
// turns every %XX back into its byte and leaves a '%' that is not followed by two hex digits as
// it is.
#pragma once

#include <string>
#include <string_view>

namespace tarnbeck::settings {

std::string EncodeValue(std::string_view value);
std::string DecodeValue(std::string_view stored);

}  // namespace tarnbeck::settings
