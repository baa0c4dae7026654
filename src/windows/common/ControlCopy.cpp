/*
 * Clones a widget's designer-visible settings onto a fresh widget of the same class. It walks
 * every meta-property of `from`, skipping read-only, unstored and non-designable ones, the name,
 * visibility and window properties, and inherited values the control never set itself. It then
 * copies the dynamic properties and the background and foreground roles, which are not
 * meta-properties.
 */
#include "windows/common/ControlCopy.h"

#include <QIcon>
#include <QMetaProperty>
#include <QPixmap>
#include <QWidget>

namespace {

// Only QPixmap and QIcon values can be empty pictures; any other type counts as not empty.
bool isEmptyPicture(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QPixmap>())
        return value.value<QPixmap>().isNull();
    if (value.metaType() == QMetaType::fromType<QIcon>())
        return value.value<QIcon>().isNull();
    return false;
}

// Inherited values that only count when the control set them itself.
bool skipUnlessSet(const QWidget* from, const char* name) {
    // These properties report the inherited value even when the control never set one. The WA_Set
    // attribute tells whether it did; copying the inherited value anyway would fix the parent's
    // current value on the copy.
    const QByteArray n(name);
    if (n == "palette")
        return !from->testAttribute(Qt::WA_SetPalette);
    if (n == "font")
        return !from->testAttribute(Qt::WA_SetFont);
    if (n == "cursor")
        return !from->testAttribute(Qt::WA_SetCursor);
    if (n == "locale")
        return !from->testAttribute(Qt::WA_SetLocale);
    if (n == "layoutDirection")
        return !from->testAttribute(Qt::WA_SetLayoutDirection);
    return false;
}

} // namespace

void copyControl(const QWidget* from, QWidget* to) {
    Q_ASSERT(from->metaObject() == to->metaObject());
    const QMetaObject* mo = from->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QByteArray name(p.name());
        if (!p.isWritable() || !p.isStored() || !p.isDesignable() || name == "objectName" ||
            name == "visible" || name.startsWith("window") || skipUnlessSet(from, p.name()))
            continue;
        const QVariant value = p.read(from);
        // Setting an empty picture would wipe a caption set just before (and the other way round).
        if (isEmptyPicture(value) || value == p.read(to))
            continue;
        p.write(to, value);
    }
    for (const QByteArray& name : from->dynamicPropertyNames())
        if (!name.startsWith("_q_"))
            to->setProperty(name.constData(), from->property(name.constData()));
    // Roles are not properties, so the loop above misses them; each is set only where it differs.
    if (from->backgroundRole() != to->backgroundRole())
        to->setBackgroundRole(from->backgroundRole());
    if (from->foregroundRole() != to->foregroundRole())
        to->setForegroundRole(from->foregroundRole());
}
