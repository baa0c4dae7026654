#include "windows/common/AccessibleControls.h"

#include "windows/common/ClickLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace accessibility {

namespace {

// A picture that acts is a button named by its tooltip or caption; one that shows a caption and does
// not act is text; one that holds other controls is their pane; a picture that only decorates is not
// there for a screen reader.
class AccessibleClickLabel : public QAccessibleWidget {
public:
    explicit AccessibleClickLabel(ClickLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    QAccessible::Role role() const override {
        if (label()->acts())
            return QAccessible::Button;
        if (!label()->text().isEmpty())
            return QAccessible::StaticText;
        // A picture behind other controls (a toolbar, the launcher's ground) holds them.
        return holdsControls() ? QAccessible::Pane : QAccessible::Graphic;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (decorative())
            s.invisible = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (decorative())
                return {};
            const QString own = label()->accessibleName();
            return own.isEmpty() ? label()->text() : own;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (label()->acts())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override {
        // After the bus's call has its answer: the click may open a modal box.
        if (actionName == pressAction() && label()->acts() && label()->isEnabled())
            QMetaObject::invokeMethod(label(), &ClickLabel::click, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == pressAction() && !label()->keys().isEmpty())
            return {label()->keys().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    ClickLabel* label() const { return static_cast<ClickLabel*>(widget()); }
    bool holdsControls() const {
        return !label()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
    }
    bool decorative() const { return !label()->acts() && label()->text().isEmpty() && !holdsControls(); }
};

// A plain label that shows a picture and has neither text nor a name of its own.
class Decoration : public QAccessibleWidget {
public:
    explicit Decoration(QLabel* label) : QAccessibleWidget(label, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("ClickLabel"))
        return new AccessibleClickLabel(static_cast<ClickLabel*>(object));
    if (className == QLatin1String("QLabel")) {
        auto* label = static_cast<QLabel*>(object);
        if (!label->pixmap().isNull() && label->text().isEmpty() && label->accessibleName().isEmpty())
            return new Decoration(label);
    }
    return nullptr;
}

} // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace accessibility
