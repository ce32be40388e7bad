#include "ui/qt/app_icon.h"

#include <QDirIterator>

namespace tarnbeck::qt {

QIcon ApplicationIcon() {
  QIcon icon;
  // One file per size: ":/icons/<size>x<size>/tarnbeck.png".
  QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs);
  while (sizes.hasNext()) icon.addFile(sizes.next() + QStringLiteral("/tarnbeck.png"));
  return icon;
}

}  // namespace tarnbeck::qt
