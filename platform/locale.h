// The user's number formats.
#pragma once

namespace tarnbeck::platform {

// The decimal separator of the user's locale settings ('.' where the locale gives none or more
// than one byte).
char DecimalSeparator();

}  // namespace tarnbeck::platform
