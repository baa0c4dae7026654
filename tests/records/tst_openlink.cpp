// The records window's links: Go by category, Open Link and Explore through the desktop, drops on the
// link box, its tooltip, and the auto-submit option.
#include "GoTest.h"
#include "platform/Shell.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/MsgBox.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

namespace {

void setSubmit(int id, bool on) {
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    rs.MoveFirst();
    while (!rs.Eof() && rs.Fields(QStringLiteral("ID")).Value().toInt() != id)
        rs.MoveNext();
    rs.Fields(QStringLiteral("pSubmit")).setValue(on);
    rs.Update();
}

} // namespace

class TestOpenLink : public QObject {
    Q_OBJECT

    QStringList opened; // what went to the desktop

private Q_SLOTS:
    void initTestCase() {
        quietPlatformWarnings();
        // Nothing here may reach a browser.
        qputenv("PELMORA_BROWSER", "/nonexistent/browser");
    }
    void init() {
        opened.clear();
        platform::shell::setOpenerForTesting([this](const QString& target) {
            opened.append(target);
            return true;
        });
    }
    void cleanup() {
        forms::dropAll();
        platform::shell::setOpenerForTesting({});
    }

    // Go by category: a note does nothing, an account needs its link and both login values (the link is
    // asked for first), anything else opens its link as Open Link does, with Open Link's own message.
    void goByCategory_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("opens");
        const QString link = QStringLiteral("https://example.org/page");
        const QString enterLink = QStringLiteral("Enter or Paste a Link in the Link Box");
        const QString enterLogin = QStringLiteral("Enter or Paste User Login values");
        QTest::newRow("note") << "Notes" << link << "u"
                              << "p" << QString() << false;
        QTest::newRow("link") << "Links" << link << ""
                              << "" << QString() << true;
        QTest::newRow("shortcut") << "Shortcuts"
                                  << "/usr/bin/true"
                                  << ""
                                  << "" << QString() << true;
        QTest::newRow("no category") << "" << link << ""
                                     << "" << QString() << true;
        QTest::newRow("typed-in category") << "Misc" << link << "u"
                                           << "p" << QString() << true;
        QTest::newRow("link without its link") << "Links"
                                               << ""
                                               << ""
                                               << "" << enterLink << false;
        QTest::newRow("account without link and user ID") << "Accounts"
                                                          << ""
                                                          << ""
                                                          << "p" << enterLink << false;
        QTest::newRow("account without password") << "Accounts" << link << "u"
                                                  << "" << enterLogin << false;
        QTest::newRow("account without user ID") << "Accounts" << link << ""
                                                 << "p" << enterLogin << false;
    }
    void goByCategory() {
        QFETCH(QString, category);
        QFETCH(QString, link);
        QFETCH(QString, userId);
        QFETCH(QString, pwd);
        QFETCH(QString, message);
        QFETCH(bool, opens);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const auto value = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        Form1* form = openOn(
            {{QStringLiteral("Entry"), value(category), {}, value(link), value(userId), value(pwd), {}}},
            QStringLiteral("Entry"));
        QCOMPARE(form->ComboCategory->currentText(), category);
        if (!message.isEmpty())
            answers.setNextAnswer(vbOK);
        user::click(form->ImageLogin);
        QCOMPARE(opened, opens ? QStringList{link} : QStringList());
        if (message.isEmpty()) {
            QVERIFY(answers.shown().isEmpty());
        } else {
            QCOMPARE(answers.shown().size(), 1);
            QCOMPARE(answers.shown()[0].text, message);
            QCOMPARE(answers.shown()[0].buttons, int(vbOKOnly));
            QCOMPARE(answers.shown()[0].title, QStringLiteral("PelmoraExp"));
        }
        // No browser was asked for (none could start here: it would have said so), and the window stays
        // as it was.
        QVERIFY(!form->pIEapp);
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(form->isVisible());
    }

    // The link box's text goes to the desktop as it stands; what the desktop cannot open is said.
    void openLinkAndExplore() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = openOn(sampleNotes(), QStringLiteral("Weather Now"));
        QVERIFY(!form->ImageGo->isVisible());
        user::retype(form->TextLink, QStringLiteral("https://typed.example/x?a=1&b='2'"));
        form->ImageGo_Click();
        QCOMPARE(opened, QStringList{QStringLiteral("https://typed.example/x?a=1&b='2'")});

        // Explore opens the program folder whatever the record, even with an empty link box.
        opened.clear();
        form->TextLink->clear();
        user::click(form->ImageExplore);
        QCOMPARE(opened, QStringList{Module1::AppPath});
        QVERIFY(answers.shown().isEmpty());

        platform::shell::setOpenerForTesting([this](const QString& target) {
            opened.append(target);
            return false;
        });
        answers.setNextAnswer(vbOK);
        user::retype(form->TextLink, QStringLiteral("/no/such/program"));
        user::click(form->ImageLogin);
        QCOMPARE(answers.shown().size(), 1);
        QVERIFY2(answers.shown()[0].text.contains(QStringLiteral("\"/no/such/program\"")),
                 qPrintable(answers.shown()[0].text));
    }

    // Dropping onto the link box: the first path only, or the text dragged from a page; stored when
    // the box is left.
    void dropOntoTheLinkBox_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three files") << QList<QUrl>{QUrl::fromLocalFile("/srv/a b/one.pdf"),
                                                    QUrl::fromLocalFile("/srv/two.txt"),
                                                    QUrl::fromLocalFile("/srv/three")}
                                     << QString() << "/srv/a b/one.pdf";
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile("/home/u/Documents/")} << QString()
                                  << "/home/u/Documents/";
        QTest::newRow("a link from a page")
            << QList<QUrl>{QUrl("https://example.org/a?b=c")} << "https://example.org/a?b=c"
            << "https://example.org/a?b=c";
        QTest::newRow("plain text") << QList<QUrl>{} << "  www.example.org/login \n"
                                    << "www.example.org/login";
    }
    void dropOntoTheLinkBox() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = openOn(sampleNotes(), QStringLiteral("Weather Now"));
        const int id = form->shownId();
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        const QPoint at = form->TextLink->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(form->TextLink, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(form->TextLink, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(form->TextLink->text(), expected);
        QCOMPARE(db::note(id).value(QStringLiteral("Link")).toString(),
                 QStringLiteral("https://weather.example"));
        user::clickInto(form->TextLink);
        user::leaveTo(form->TextNotes);
        QCOMPARE(db::note(id).value(QStringLiteral("Link")).toString(), expected);
    }

    // In read-only mode the link box takes no drop.
    void noDropWhenReadOnly() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Module1::ReadOnlyMode = true;
        Form1* form = user::openRecordsWindow();
        form->selectDescription(form->ComboDescription->findText(QStringLiteral("Weather Now")));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/srv/one.pdf")});
        QDropEvent drop(form->TextLink->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(form->TextLink, &drop);
        QCOMPARE(form->TextLink->text(), QStringLiteral("https://weather.example"));
    }

    // The pointer over the link box shows the whole link as its tooltip.
    void tooltipShowsTheWholeLink() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = openOn(sampleNotes(), QStringLiteral("Weather Now"));
        const QString longLink = QStringLiteral("https://weather.example/") + QString(200, QLatin1Char('x'));
        user::retype(form->TextLink, longLink);
        QTest::mouseMove(form->TextLink, QPoint(5, 5));
        QTest::mouseMove(form->TextLink, QPoint(20, 6));
        QTRY_COMPARE(form->TextLink->toolTip(), longLink);
    }

    // The box stores the option in the record shown; nothing in read-only mode, nothing while New sets
    // up a record.
    void autoSubmitOption() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = openOn(sampleNotes(), QStringLiteral("Bank"));
        const int bank = form->shownId();
        user::setAutoSubmit(form, true);
        QVERIFY(submitOf(bank));
        user::choose(form->ComboDescription, QStringLiteral("Kestrel Mail"));
        QVERIFY(!form->CheckSubmit->isChecked());
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        QVERIFY(form->CheckSubmit->isChecked());
        user::setAutoSubmit(form, false);
        QVERIFY(!submitOf(bank));
        user::setAutoSubmit(form, true);

        // New clears the box for the new record; the record shown before keeps its option.
        answers.setNextModal(QStringLiteral("Form11"), user::answerInput(QStringLiteral("Zulu")));
        user::click(form->ImageAcctsEdit[0]);
        QVERIFY(!form->CheckSubmit->isChecked());
        QVERIFY(submitOf(bank));
        QVERIFY(!submitOf(db::idOf(QStringLiteral("Zulu"))));
    }

    void autoSubmitOptionReadOnly() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        setSubmit(ids[1], true); // Bank
        Module1::ReadOnlyMode = true;
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        QVERIFY(form->CheckSubmit->isChecked());
        QVERIFY(!form->CheckSubmit->isEnabled());
        // Set from code, the box runs its handler, which writes nothing.
        form->CheckSubmit->setChecked(false);
        QVERIFY(submitOf(ids[1]));
    }
};

QTEST_MAIN(TestOpenLink)
#include "tst_openlink.moc"
