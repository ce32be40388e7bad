#include "platform/locale.h"

#include <ctype.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

namespace tarnbeck::platform {

std::string UserLanguageCode() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = getenv(variable);
    if (name != nullptr && name[0] != '\0') break;
    name = nullptr;
  }
  if (name == nullptr) return {};
  // language[_territory][.codeset][@modifier]
  std::string code;
  for (const char* c = name; *c != '\0' && *c != '_' && *c != '.' && *c != '@'; ++c) {
    code += static_cast<char>(tolower(static_cast<unsigned char>(*c)));
  }
  if (code == "c" || code == "posix") return {};
  return code;
}

char DecimalSeparator() {
  // The user's LC_ALL / LC_NUMERIC / LANG, read into a locale object of our own, so that the
  // process's locale (and every printf of the program) stays "C".
  locale_t user = newlocale(LC_NUMERIC_MASK, "", nullptr);
  if (user == nullptr) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  const char separator = radix != nullptr && strlen(radix) == 1 ? radix[0] : '.';
  freelocale(user);
  return separator;
}

}  // namespace tarnbeck::platform
