// Records for Go and the user's ways of setting them up in the records window.
#pragma once

#include "RecordsTest.h"

// An account record.
inline Note account(const QString& description, const QVariant& link, const QVariant& user,
                    const QVariant& pwd) {
    return {description, QStringLiteral("Accounts"), {}, link, user, pwd, {}};
}

inline bool submitOf(int id) {
    return db::note(id).value(QStringLiteral("pSubmit")).toBool();
}

namespace user {

// Types text into a box key by key, any character (one key event per code point).
inline void typeAnyText(QWidget* w, const QString& text) {
    retype(w, QString());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// Ticks or clears the auto-submit box with the pointer.
inline void setAutoSubmit(Form1* form, bool on) {
    if (form->CheckSubmit->isChecked() != on)
        QTest::mouseClick(form->CheckSubmit, Qt::LeftButton, {}, QPoint(6, form->CheckSubmit->height() / 2));
    QCOMPARE(form->CheckSubmit->isChecked(), on);
}

} // namespace user

// The records window on the current program folder holding notes, showing the record described
// (selected as a flyout selects it).
inline Form1* openOn(const QList<Note>& notes, const QString& description) {
    db::replaceNotes(notes);
    Form1* form = user::openRecordsWindow();
    form->selectDescription(form->ComboDescription->findText(description));
    return form;
}
