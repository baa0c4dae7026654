/*
 * Chooses X, then Wayland, for Qt's platform unless the environment already names one.
 */
#include "app/DisplayPlatform.h"

#include <QByteArray>
#include <QString>

namespace Module1 {

void preferX11Platform() {
    if (qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb;wayland"));
}

} // namespace Module1
