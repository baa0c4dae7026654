#include "windows/startup/Form100.h"

#include "windows/common/TwipsGeometry.h"

#include <QLineEdit>

Form100::Form100() {
    resizeTwips(this, 2400, 900);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The width feeds the database key: changing it locks every existing database out.
    setGeometryTwips(Text1, 120, 120, 1215, 285);
}
