// The user's number formats and language.
#pragma once

#include <string>

namespace tarnbeck::platform {

// The language of the user's locale for messages, as its code in lower case ("ru" for
// "ru_RU.UTF-8"); empty for the "C" and "POSIX" locales and when none is set. Taken from LC_ALL,
// LC_MESSAGES and LANG, the first that is set and not empty, whether or not that locale is
// installed.
std::string UserLanguageCode();

// The decimal separator of the user's locale settings ('.' where the locale gives none or more
// than one byte).
char DecimalSeparator();

}  // namespace tarnbeck::platform
