#include "windows/common/Forms.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>

namespace forms {
namespace {

struct Entry {
    const QMetaObject* type;
    QPointer<Form> form;
};

QList<Entry>& registry() {
    static QList<Entry> entries;
    return entries;
}

QString className(const QMetaObject& type) {
    const QString name = QString::fromLatin1(type.className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

} // namespace

namespace detail {

Form* find(const QMetaObject& type) {
    for (const Entry& e : registry())
        if (e.type == &type && e.form)
            return e.form;
    return nullptr;
}

void forget(Form* form) {
    registry().removeIf([form](const Entry& e) { return e.form.isNull() || e.form == form; });
}

void adopt(const QMetaObject& type, Form* form) {
    // Registered before the load step runs, so the step can refer to its own window.
    registry().append({&type, form});
    form->managed_ = true;
    form->setObjectName(className(type));
    // A load step that lets events run can see its window unloaded meanwhile; it is deleted only
    // once the step has returned.
    const Form::Hold hold(form);
    try {
        form->Form_Load();
    } catch (...) {
        // A window whose load failed is never left registered half-loaded; the next reference makes
        // a new one.
        forget(form);
        form->discard();
        throw;
    }
}

bool unload(const QMetaObject& type, Form::UnloadMode mode) {
    Form* form = find(type);
    return form ? form->unloadForm(mode) : true;
}

void drop(const QMetaObject& type) {
    Form* form = find(type);
    if (!form)
        return;
    forget(form);
    form->discard();
}

} // namespace detail

QList<Form*> loaded() {
    QList<Form*> forms;
    for (const Entry& e : registry())
        if (e.form)
            forms.append(e.form);
    return forms;
}

Form* named(const QString& name) {
    for (Form* f : loaded())
        if (f->objectName() == name)
            return f;
    return nullptr;
}

void drop(Form* form) {
    // get<T>() makes a T, so the window's own class is the key it was registered under.
    if (form && loaded().contains(form))
        detail::drop(*form->metaObject());
}

bool unloadAll(Form::UnloadMode mode) {
    QList<QPointer<Form>> windows;
    for (Form* f : loaded())
        windows.append(f);
    std::reverse(windows.begin(), windows.end());
    bool all = true;
    for (const QPointer<Form>& f : windows)
        if (f && loaded().contains(f.data()))
            all = f->unloadForm(mode) && all;
    return all;
}

void dropAll() {
    const QList<Entry> entries = registry();
    for (const Entry& e : entries)
        detail::drop(*e.type);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace forms
