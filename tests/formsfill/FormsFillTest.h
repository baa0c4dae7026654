// A program folder with a real database for the Forms Fill window, and the user's ways of driving it.
#pragma once

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Template.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/formsfill/Form7.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The offscreen platform warns about every raise() and keyboard grab; those lines hide real warnings.
inline void quietPlatformWarnings() {
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
                return;
            previous(type, context, message);
        });
}

// The program folder of one test: AppPath and DbPassword point at it, with a template database.
class ProgramFolder {
public:
    ProgramFolder() {
        Module1::AppPath = dir.path();
        Module1::DbPassword = QStringLiteral("1618033988");
        Module1::ReadOnlyMode = false;
        Module1::FormFillLinked = false;
        Form7::setRecordSource({});
        data::Template::write(Module1::appFile(Module1::DatabaseFile), Module1::DbPassword);
    }
    ~ProgramFolder() {
        forms::dropAll();
        Module1::ReadOnlyMode = false;
        Module1::FormFillLinked = false;
        Form7::setRecordSource({});
    }

    QTemporaryDir dir;
};

// Direct reads and writes of the file, through connections of their own.
namespace db {

// A set with labels and values by row (1 to 16), optionally linked to a record.
inline int addSet(const QString& title, const QMap<int, QString>& labels = {},
                  const QMap<int, QString>& values = {}, const QVariant& link = {}) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from FrmFill"), cn);
    rs.AddNew();
    rs.Fields(1).setValue(title);
    for (auto it = labels.begin(); it != labels.end(); ++it)
        rs.Fields(2 * it.key()).setValue(it.value());
    for (auto it = values.begin(); it != values.end(); ++it)
        rs.Fields(2 * it.key() + 1).setValue(it.value());
    rs.Fields(QStringLiteral("ALRecID")).setValue(link);
    rs.Update();
    return rs.Fields(0).Value().toInt();
}

// Every row of a table as column position -> value, keyed by ID.
inline QMap<int, QVariantList> rows(const QString& table = QStringLiteral("FrmFill")) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from ") + table, cn);
    QMap<int, QVariantList> out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QVariantList row;
        for (int i = 0; i < rs.FieldCount(); ++i)
            row.append(rs.Fields(i).Value());
        out.insert(row.first().toInt(), row);
    }
    return out;
}

inline QVariantList set(int id) {
    return rows().value(id);
}

inline int idOf(const QString& title) {
    const auto all = rows();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->value(1).toString() == title)
            return it.key();
    return 0;
}

// Value of row (1 to 16) of a set.
inline QVariant value(int id, int row) {
    return set(id).value(2 * row + 1);
}
inline QVariant label(int id, int row) {
    return set(id).value(2 * row);
}

// Titles as the window lists them: by title, ties in ID order, optionally only one record's.
inline QStringList titles(std::optional<int> linkedTo = std::nullopt) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.setCursorLocation(data::Recordset::adUseClient);
    rs.Open(QStringLiteral("Select * from FrmFill"), cn);
    rs.setSort(QStringLiteral("pTitle"));
    if (linkedTo)
        rs.setFilter(QStringLiteral("ALRecID=") + QString::number(*linkedTo));
    QStringList out;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out.append(rs.Fields(1).Value().toString());
    return out;
}

inline QStringList labelTexts() {
    QStringList out;
    for (const QVariantList& row : rows(QStringLiteral("FrmFillFldsLbls")))
        out.append(row.value(1).toString());
    return out;
}

inline void clearLabels() {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from FrmFillFldsLbls"), cn);
    while (rs.RecordCount() > 0) {
        rs.MoveFirst();
        rs.Delete();
    }
}

} // namespace db

namespace user {

// The window as the launcher opens it, then made active as the user's first click would.
inline Form7* openFormsFill() {
    Form7* form = Form7::showWindow();
    if (!form)
        return nullptr;
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form)) {
        QTest::qFail("the Forms Fill window did not become active", __FILE__, __LINE__);
        return nullptr;
    }
    return form;
}

inline void clickInto(QWidget* w) {
    QWidget* target = w;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        target = edit->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
    if (!w->hasFocus())
        w->setFocus(Qt::MouseFocusReason);
}

inline void typeInto(QWidget* w, const QString& text) {
    clickInto(w);
    QTest::keyClicks(w, text);
}

// Types text at the end of what a box holds.
inline void append(QWidget* w, const QString& text) {
    clickInto(w);
    QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w, text);
}

inline void retype(QWidget* w, const QString& text) {
    clickInto(w);
    QTest::keySequence(w, QKeySequence::SelectAll);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, text);
}

inline void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// A press and its release that arrive together, as a quick hand or xdotool gives them: the release is
// already waiting while the press (and the change of focus it makes) is handled.
inline void pressAndReleaseTogether(QWidget* w) {
    QWidget* target = w;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        target = edit->viewport();
    const QPoint at(qMin(4, target->width() / 2), target->height() / 2);
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, at, target->mapToGlobal(at),
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// Opens the list of a combo box and clicks entry index.
inline void choose(QComboBox* combo, int index) {
    clickInto(combo);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    const QModelIndex item = combo->model()->index(index, 0);
    view->scrollTo(item);
    QTest::qWait(QApplication::doubleClickInterval() + 10); // a release right after opening is ignored
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QTRY_VERIFY(!view->isVisible());
}

inline void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    QVERIFY2(index >= 0, qPrintable(text));
    choose(combo, index);
}

} // namespace user

// The title entries are the sets in title order (with the window's link filter), and the entry
// selected names the set shown, whose ID is in TextID.
inline void verifyInStep(Form7* form) {
    QStringList entries;
    for (int i = 0; i < form->ComboTitle->count(); ++i)
        entries.append(form->ComboTitle->itemText(i));
    QCOMPARE(entries, form->sets.titles());
    QCOMPARE(entries, db::titles(form->sets.linkedTo()));
    const int shown = form->sets.shownId();
    if (shown != 0) {
        QCOMPARE(form->TextID->text(), QString::number(shown));
        const int entry = form->ComboTitle->currentIndex();
        QVERIFY2(entry >= 0, "the set shown has no selected title");
        QCOMPARE(db::set(shown).value(1).toString(), entries.value(entry));
        QCOMPARE(form->ComboTitle->currentText(), entries.value(entry));
    }
}

#define VERIFY_IN_STEP(form)                                                                                 \
    do {                                                                                                     \
        verifyInStep(form);                                                                                  \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)
