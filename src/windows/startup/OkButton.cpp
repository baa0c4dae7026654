/*
 * Makes the flat, picture-only OK button of the startup windows. Its icon size follows the
 * picture, and the tooltip and accessible name give it a text.
 */
#include "windows/startup/OkButton.h"

#include "resources/common/Pictures.h"

#include <QPushButton>

QPushButton* makeOkButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("CmdOK"));
    const QPixmap face = Pictures::okButton();
    button->setIcon(face);
    button->setIconSize(face.size());
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("OK"));
    button->setAccessibleName(QStringLiteral("OK"));
    return button;
}
