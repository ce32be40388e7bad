// The program's icon, as its windows show it: the PNG sizes rendered from its SVG at build time
// (packaging/icons), carried in the executable itself.
#pragma once

#include <QIcon>

namespace tarnbeck::qt {

// Window's thread, once a QGuiApplication exists.
QIcon ApplicationIcon();

}  // namespace tarnbeck::qt
