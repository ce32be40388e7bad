#include "platform/locale.h"

#include <windows.h>

#include <cwctype>

namespace tarnbeck::platform {

std::string UserLanguageCode() {
  // The user's locale as "ru-RU": the language is the part before the first '-'.
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return {};
  std::string code;
  for (const wchar_t* c = name; *c != L'\0' && *c != L'-' && *c != L'_'; ++c) {
    if (*c > 127) return {};
    code += static_cast<char>(std::towlower(*c));
  }
  return code;
}

char DecimalSeparator() {
  wchar_t separator[4] = {};
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4);
  // n counts the terminating NUL: one character, and one that fits in a byte of ASCII.
  if (n != 2 || separator[0] == L'\0' || separator[0] > 127) return '.';
  return static_cast<char>(separator[0]);
}

}  // namespace tarnbeck::platform
