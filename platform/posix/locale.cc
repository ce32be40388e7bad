#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>
#include <string.h>

namespace tarnbeck::platform {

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
