// The pictures every window shares, compiled into the program: logo, program icon, OK button face.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Pictures {

inline const QString Logo = QStringLiteral(":/common/logo.png");
inline const QString OkButton = QStringLiteral(":/common/ok.png");

// The program icon at every size drawn (window icons, the tray).
QIcon programIcon();
// The program icon drawn for this pixel size (the nearest larger one, scaled down).
QPixmap programIcon(int pixels);
QPixmap logo();
QPixmap okButton();

} // namespace Pictures
