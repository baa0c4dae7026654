// A program folder with a real database for the records window, and the user's ways of driving it.
#pragma once

#include "RecordsDb.h"
#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Template.h"
#include "support/PreparedTemplate.h"
#include "windows/common/Forms.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/records/Form1.h"
#include "windows/records/Form11.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest/qtestspontaneevent.h>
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
        Module1::SelCategory.clear();
        Module1::SelSubCatCateg.clear();
        Module1::SelSubCategory.clear();
        Module1::Flyout1Loaded = false;
        Module1::Flyout2Loaded = false;
        Form1::SubCatListCateg.clear();
        copyTemplate(Module1::appFile(Module1::DatabaseFile), Module1::DbPassword);
        // A list ignores a release for one double-click interval after it opens; a short interval
        // keeps choosing an entry quick.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60);
    }
    ~ProgramFolder() {
        forms::dropAll();
        Module1::ReadOnlyMode = false;
    }

    QTemporaryDir dir;
};

namespace user {

// A press on the close box: a spontaneous close event.
inline void pressCloseBox(QWidget* w) {
    QCloseEvent e;
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(w, &e);
    if (e.isAccepted())
        w->hide();
}

inline Form1* openRecordsWindow() {
    Form1* form = Form1::showAtRightEdge();
    if (!form)
        QTest::qFail("the records window did not load", __FILE__, __LINE__);
    else if (!QTest::qWaitForWindowActive(form))
        QTest::qFail("the records window did not become active", __FILE__, __LINE__);
    return form;
}

// Clicks into a box so it has the focus, as the user's pointer would.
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

// Empties a box and types text into it.
inline void retype(QWidget* w, const QString& text) {
    clickInto(w);
    QTest::keySequence(w, QKeySequence::SelectAll);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, text);
}

// Leaves the box that has the focus by clicking another one.
inline void leaveTo(QWidget* w) {
    clickInto(w);
}

inline void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
}

// Opens the list of a combo box and clicks entry index.
inline void choose(QComboBox* combo, int index) {
    // A press on a list without a text field opens it at once; the test opens it below.
    if (combo->isEditable())
        clickInto(combo);
    else
        combo->setFocus(Qt::MouseFocusReason);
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

// The input dialog's user: types text, picks a type if given, presses Enter.
inline std::function<void(QWidget*)> answerInput(const QString& text, const QString& type = {}) {
    return [text, type](QWidget* w) {
        auto* dialog = qobject_cast<Form11*>(w);
        QVERIFY(dialog);
        QTest::keySequence(dialog->TextInput, QKeySequence::SelectAll);
        QTest::keyClick(dialog->TextInput, Qt::Key_Delete);
        QTest::keyClicks(dialog->TextInput, text);
        if (type == QLatin1String("Links"))
            QTest::mouseClick(dialog->OptionLink, Qt::LeftButton, {},
                              QPoint(5, dialog->OptionLink->height() / 2));
        if (type == QLatin1String("Shortcuts"))
            QTest::mouseClick(dialog->OptionShortcut, Qt::LeftButton, {},
                              QPoint(5, dialog->OptionShortcut->height() / 2));
        QTest::keyClick(dialog->TextInput, Qt::Key_Return);
    };
}

} // namespace user

// Entry i of the description list is row i + 1 of rsAccounts, and both match a set freshly read from
// the file with the window's filter; the row current in rsAccounts is the record shown.
inline void verifyInStep(Form1* form) {
    data::Recordset& rs = *form->rsAccounts();
    QCOMPARE(form->ComboDescription->count(), rs.RecordCount());
    const int saved = rs.AbsolutePosition();
    QStringList fromSet;
    for (int i = 1; i <= rs.RecordCount(); ++i) {
        rs.setAbsolutePosition(i);
        fromSet.append(rs.Fields(QStringLiteral("Description")).Value().toString());
    }
    if (saved > 0)
        rs.setAbsolutePosition(saved);
    QStringList entries;
    for (int i = 0; i < form->ComboDescription->count(); ++i)
        entries.append(form->ComboDescription->itemText(i));
    QCOMPARE(entries, fromSet);

    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset fresh;
    fresh.setCursorLocation(data::Recordset::adUseClient);
    fresh.Open(QStringLiteral("Select * from Notes"), cn);
    fresh.setSort(QStringLiteral("Description"));
    if (!form->recordsFilter().isEmpty())
        fresh.setFilter(form->recordsFilter());
    QStringList fromFile;
    if (fresh.RecordCount() > 0) {
        fresh.MoveFirst();
        while (!fresh.Eof()) {
            fromFile.append(fresh.Fields(QStringLiteral("Description")).Value().toString());
            fresh.MoveNext();
        }
    }
    QCOMPARE(entries, fromFile);
    if (form->shownId() != 0) {
        const int entry = form->ComboDescription->currentIndex();
        QVERIFY2(entry >= 0, "the record shown has no selected entry");
        rs.setAbsolutePosition(entry + 1);
        QCOMPARE(rs.Fields(QStringLiteral("ID")).Value().toInt(), form->shownId());
        if (saved > 0)
            rs.setAbsolutePosition(saved);
    }
}

#define VERIFY_IN_STEP(form)                                                                                 \
    do {                                                                                                     \
        verifyInStep(form);                                                                                  \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)
