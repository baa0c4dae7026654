/*
 * Loads the program icon, logo and OK button face from compiled-in resources, one icon file per
 * size in IconSizes.
 */
#include "resources/common/Pictures.h"

namespace Pictures {
namespace {
const int IconSizes[] = {16, 32, 48, 64};

QString iconFile(int size) {
    return QStringLiteral(":/common/icon%1.png").arg(size);
}
} // namespace

QIcon programIcon() {
    QIcon icon;
    for (int size : IconSizes)
        icon.addFile(iconFile(size), QSize(size, size));
    return icon;
}

// IconSizes ascends, so the first size not below pixels is the nearest larger: 40 scales icon48
// down; above 64, icon64 is scaled up.
QPixmap programIcon(int pixels) {
    for (int size : IconSizes) {
        if (size >= pixels) {
            const QPixmap p(iconFile(size));
            return size == pixels ? p
                                  : p.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    return QPixmap(iconFile(64)).scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QPixmap logo() {
    return QPixmap(Logo);
}

QPixmap okButton() {
    return QPixmap(OkButton);
}

} // namespace Pictures
