// The search palette on the offscreen platform, driven by real key events on a real database.
#include "launcher/LauncherFixture.h"
#include "platform/PasswordHash.h"
#include "platform/Shell.h"
#include "records/RecordsDb.h"
#include "support/ReadOnlyFolder.h"
#include "windows/common/Clipboard.h"
#include "windows/palette/Palette.h"
#include "windows/palette/PaletteHotkey.h"
#include "windows/records/Form1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListView>
#include <QMimeData>

namespace {

// Reads column 0 of every model row in model order, so the order checks see entries as the list
// shows them.
QStringList listed(Palette* palette) {
    QStringList out;
    QAbstractItemModel* model = palette->ListRecords->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data().toString();
    return out;
}

// An empty string when nothing is chosen, so comparisons need no null check.
QString chosenDescription(Palette* palette) {
    const PaletteRecord* r = palette->chosen();
    return r ? r->description : QString();
}

} // namespace

// Each test gets a fresh program folder with the sample notes, fresh scripted answers, and a shell
// opener that records targets instead of launching them.
class TestPalette : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> folder;
    // Held by pointer so cleanup() can end the answers before the folder is removed.
    std::unique_ptr<ScopedDialogAnswers> answers;
    // Every target handed to the shell opener, in the order it was opened.
    QStringList opened;

private slots:
    void init() {
        folder = std::make_unique<ProgramFolder>();
        answers = std::make_unique<ScopedDialogAnswers>();
        // Runs after the folder exists, so the notes go into this test's own database.
        db::replaceNotes(sampleNotes());
        opened.clear();
        // The opener returns true, so each open is taken as a success and nothing is started
        // outside the test.
        platform::shell::setOpenerForTesting([this](const QString& target) {
            opened.append(target);
            return true;
        });
    }
    void cleanup() {
        // Forms go first, so none outlives the folder and database it reads; the opener is then
        // reset to an empty function.
        forms::dropAll();
        platform::shell::setOpenerForTesting({});
        answers.reset();
        folder.reset();
    }

    void typingFiltersAndArrowsChoose() {
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QVERIFY(palette->isVisible());
        QTRY_VERIFY(palette->TextSearch->hasFocus());
        QCOMPARE(palette->shownCount(), sampleNotes().size());
        // "n" starts a word in "Daily News" and "Weather Now" but sits inside "Bank", so the word
        // starts lead and the first is chosen.
        QTest::keyClicks(palette->TextSearch, QStringLiteral("n"));
        // Starts of words first, in the records window's order, then the rest.
        QCOMPARE(listed(palette).mid(0, 3),
                 (QStringList{QStringLiteral("Daily News"), QStringLiteral("Weather Now"),
                              QStringLiteral("Bank")}));
        QCOMPARE(chosenDescription(palette), QStringLiteral("Daily News"));
        // Two Downs from "Daily News" pass "Weather Now" and land on "Bank".
        QTest::keyClick(palette->TextSearch, Qt::Key_Down);
        QTest::keyClick(palette->TextSearch, Qt::Key_Down);
        QCOMPARE(chosenDescription(palette), QStringLiteral("Bank"));
        // The text is now "ne": a word start in "Daily News" and inside "Cinema", and the choice
        // goes back to the best entry.
        QTest::keyClicks(palette->TextSearch, QStringLiteral("e"));
        // The list follows the typing and its best entry is chosen again.
        QCOMPARE(listed(palette), (QStringList{QStringLiteral("Daily News"), QStringLiteral("Cinema")}));
        QCOMPARE(chosenDescription(palette), QStringLiteral("Daily News"));
        QTest::keyClick(palette->TextSearch, Qt::Key_Down);
        QTest::keyClick(palette->TextSearch, Qt::Key_Down); // stays on the last
        QCOMPARE(chosenDescription(palette), QStringLiteral("Cinema"));
        QTest::keyClick(palette->TextSearch, Qt::Key_Up);
        QTest::keyClick(palette->TextSearch, Qt::Key_Up); // stays on the first
        QCOMPARE(chosenDescription(palette), QStringLiteral("Daily News"));
        // Backspace widens the list again, and the best match is chosen.
        QTest::keyClick(palette->TextSearch, Qt::Key_Backspace);
        QTest::keyClick(palette->TextSearch, Qt::Key_Backspace);
        QCOMPARE(palette->shownCount(), sampleNotes().size());
        // Nothing matches "zzz", so nothing is chosen and Enter below has nothing to open.
        QTest::keyClicks(palette->TextSearch, QStringLiteral("zzz"));
        QCOMPARE(palette->shownCount(), 0);
        QCOMPARE(palette->chosen(), nullptr);
        // Enter on an empty list does nothing.
        QTest::keyClick(palette->TextSearch, Qt::Key_Return);
        QVERIFY(opened.isEmpty());
    }

    void keysFasterThanTheList() {
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        // Every key is queued before any is handled, as when typing outruns the window.
        for (QChar c : QStringLiteral("daily")) {
            // Qt::Key_A to Qt::Key_Z are consecutive, so 'd' gives Key_A + 3, Key_D; the event
            // text carries the character itself.
            QCoreApplication::postEvent(
                palette->TextSearch,
                new QKeyEvent(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c)));
        }
        // Return is posted last, so it is handled after all five letters and must act on the list
        // filtered by the whole "daily".
        QCoreApplication::postEvent(palette->TextSearch,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QTRY_COMPARE(opened, QStringList{QStringLiteral("https://news.example")});
        QCOMPARE(palette->TextSearch->text(), QStringLiteral("daily"));
    }

    void enterRunsGo_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("link") << QStringLiteral("weat")
                              << QStringList{QStringLiteral("https://weather.example")};
        // Part of the link's host finds the record, so the search covers links as well as
        // descriptions.
        QTest::newRow("by host") << QStringLiteral("news.exa")
                                 << QStringList{QStringLiteral("https://news.example")};
        QTest::newRow("shortcut") << QStringLiteral("edi") << QStringList{QStringLiteral("/usr/bin/editor")};
    }
    // The fetched "opened" shadows the member, so this->opened is the record of what was actually
    // opened.
    void enterRunsGo() {
        QFETCH(QString, typed);
        QFETCH(QStringList, opened);
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QTest::keyClicks(palette->TextSearch, typed);
        QTest::keyClick(palette->TextSearch, Qt::Key_Return);
        QCOMPARE(this->opened, opened);
        QVERIFY(!palette->isVisible());
        // Run as a flyout runs it: through the records window, loaded hidden, whose filter is gone.
        QVERIFY(Module1::SelCategory.isEmpty());
        // find returns null when no records window was ever loaded, and then there is nothing to
        // check.
        if (Form1* records = forms::find<Form1>())
            QVERIFY(!records->isVisible());
    }

    // Key_Enter, the keypad key, works like Return; this record goes to the records window and
    // nothing reaches the opener.
    void enterOnANoteShowsIt() {
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QTest::keyClicks(palette->TextSearch, QStringLiteral("groc"));
        QTest::keyClick(palette->TextSearch, Qt::Key_Enter);
        Form1* records = forms::find<Form1>();
        QVERIFY(records);
        QVERIFY(records->isVisible());
        QCOMPARE(records->ComboDescription->currentText(), QStringLiteral("Groceries"));
        QVERIFY(opened.isEmpty());
    }

    void enterWithARecordsWindowOnAnotherCategory() {
        // A records window filtered on another category makes way for the record's own.
        Module1::SelCategory = QStringLiteral("Accounts");
        forms::get<Form1>();
        Module1::SelCategory.clear();
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QTest::keyClicks(palette->TextSearch, QStringLiteral("weather"));
        QTest::keyClick(palette->TextSearch, Qt::Key_Return);
        QCOMPARE(opened, QStringList{QStringLiteral("https://weather.example")});
        // A record without a link: Go says so, in Open Link's words, and opens nothing.
        answers->setNextAnswer(vbOK);
        palette->showPalette();
        QTest::keyClicks(palette->TextSearch, QStringLiteral("cinema"));
        QTest::keyClick(palette->TextSearch, Qt::Key_Return);
        QCOMPARE(answers->shown().size(), 1);
        // Still only the first link, so the record without one opened nothing.
        QCOMPARE(opened.size(), 1);
    }

    // The key is kept as int so it passes through the test data, and is cast back to Qt::Key when
    // pressed.
    void copiesAreSecrets_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Ctrl+C password") << int(Qt::Key_C) << QStringLiteral("secret");
        QTest::newRow("Ctrl+B user ID") << int(Qt::Key_B) << QStringLiteral("me");
    }
    void copiesAreSecrets() {
        QFETCH(int, key);
        QFETCH(QString, expected);
        // A 300 ms delay lets QTRY_COMPARE, whose default timeout is five seconds, see the
        // clipboard emptied within the test.
        Clipboard::instance()->setClearDelay(std::chrono::milliseconds(300));
        // Any other text first, so a copy that did nothing cannot pass by chance.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QTest::keyClicks(palette->TextSearch, QStringLiteral("bank"));
        QTest::keyClick(palette->TextSearch, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), expected);
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        // The copy is marked with the secret hint format as well as holding the text.
        QVERIFY(mime && mime->hasFormat(Clipboard::SecretHintFormat));
        // The typed text stays as it was; the palette stays open.
        QCOMPARE(palette->TextSearch->text(), QStringLiteral("bank"));
        QVERIFY(palette->isVisible());
        // After the delay the clipboard is emptied, not restored to "before".
        QTRY_COMPARE(QApplication::clipboard()->text(), QString());
        // Clipboard::instance() lives for the whole run, so the default delay is set back for the
        // tests that follow.
        Clipboard::instance()->setClearDelay(Clipboard::DefaultClearDelay);
    }

    void escAndLeavingClose() {
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QTest::keyClick(palette->TextSearch, Qt::Key_Escape);
        QVERIFY(!palette->isVisible());
        palette->showPalette();
        // The palette must be active first, or activating another window would not take anything
        // from it.
        QVERIFY(QTest::qWaitForWindowActive(palette));
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!palette->isVisible());
        // Shown again, the box is empty and the list whole.
        palette->showPalette();
        QCOMPARE(palette->TextSearch->text(), QString());
        QCOMPARE(palette->shownCount(), sampleNotes().size());
    }

    void loginComesFirst() {
        // A stored hash of "pass" leaves the launcher logged out, so its item reads "Login".
        folder->setOption(QStringLiteral("Options2"), platform::passwordhash::hash(QStringLiteral("pass")));
        Form4* launcher = forms::get<Form4>();
        QCOMPARE(launcher->Label7[7]->text(), QStringLiteral("Login"));
        // Logged out, popUp shows the login dialog and holds the palette back.
        Palette::popUp();
        Form2* login = forms::find<Form2>();
        QVERIFY(login && login->isVisible());
        QVERIFY(!forms::isLoaded<Palette>() || !forms::find<Palette>()->isVisible());
        QTest::keyClicks(login->TextPwd, QStringLiteral("pass"));
        login->CmdOK_Click();
        // The palette may come only after the login is handled, so the check waits for it.
        QTRY_VERIFY(forms::isLoaded<Palette>() && forms::find<Palette>()->isVisible());
        Palette* palette = forms::find<Palette>();
        QVERIFY(!launcher->isVisible());
        // Logged in, the palette comes at once.
        palette->hide();
        // Now logged in, popUp shows the palette at once and no login dialog.
        Palette::popUp();
        QVERIFY(palette->isVisible());
        QVERIFY(!login->isVisible());
    }

    void wrongPasswordNoPalette() {
        folder->setOption(QStringLiteral("Options2"), platform::passwordhash::hash(QStringLiteral("pass")));
        Palette::popUp();
        Form2* login = forms::find<Form2>();
        answers->setNextAnswer(vbOK);
        QTest::keyClicks(login->TextPwd, QStringLiteral("nope"));
        login->CmdOK_Click();
        QCOMPARE(answers->shown().size(), 1);
        QVERIFY(login->isVisible());
        // Given up, the dialog goes and the palette does not come.
        login->hide();
        // The short wait lets queued events run, so a palette shown late would be caught.
        QTest::qWait(50);
        QVERIFY(!forms::isLoaded<Palette>() || !forms::find<Palette>()->isVisible());
    }

    void readOnlyFolderStillWorks() {
        // Declared before the forms are loaded, so it outlives them; dropAll at the end releases
        // the read-only path before AppPath is set back.
        ReadOnlyFolder readOnly(folder->dir.path());
        if (!readOnly.ok())
            QSKIP("no read-only folder can be made here");
        Module1::AppPath = readOnly.path();
        // Opening a link and copying a secret both work with no writing to the folder.
        Module1::ReadOnlyMode = true;
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QTest::keyClicks(palette->TextSearch, QStringLiteral("weather"));
        QTest::keyClick(palette->TextSearch, Qt::Key_Return);
        QCOMPARE(opened, QStringList{QStringLiteral("https://weather.example")});
        palette->showPalette();
        QTest::keyClicks(palette->TextSearch, QStringLiteral("bank"));
        QTest::keyClick(palette->TextSearch, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("secret"));
        forms::dropAll();
        Module1::AppPath = folder->dir.path();
    }

    void plainTextAndAccessibleNames() {
        // Markup-like text, escaped non-ASCII text and a character outside the Basic Multilingual
        // Plane, each in its own category.
        db::replaceNotes(
            {{QStringLiteral("<b>Bold</b> &amp;"), QStringLiteral("Links"), {}, {}, {}, {}, {}},
             {QStringLiteral("\u05d1\u05e0\u05e7"), QStringLiteral("Accounts"), {}, {}, {}, {}, {}},
             {QStringLiteral("Pizza \U0001F355"), QStringLiteral("Notes"), {}, {}, {}, {}, {}}});
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        // Descriptions are shown as plain text, markup and all; only the Notes record gets the "
        // (Note)" suffix, with two spaces before it.
        QCOMPARE(listed(palette),
                 (QStringList{QStringLiteral("<b>Bold</b> &amp;"), QStringLiteral("Pizza \U0001F355  (Note)"),
                              QStringLiteral("\u05d1\u05e0\u05e7")}));
        QVERIFY(!palette->TextSearch->accessibleName().isEmpty());
        QVERIFY(!palette->ListRecords->accessibleName().isEmpty());
        QVERIFY(!palette->accessibleName().isEmpty());
        // A screen reader is told it is a window of its own, not a part of another.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(palette);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Dialog);
        QCOMPARE(window->text(QAccessible::Name), palette->accessibleName());
        // Each entry is read with its category.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(palette->ListRecords);
        QVERIFY(list);
        QStringList read;
        // Each child is named by its description, a comma and the singular of its category:
        // "Links" is read as "Link".
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface* child = list->child(i))
                read << child->text(QAccessible::Name);
        QVERIFY2(read.contains(QStringLiteral("<b>Bold</b> &amp;, Link")), qPrintable(read.join(u'|')));
        QVERIFY2(read.contains(QStringLiteral("\u05d1\u05e0\u05e7, Account")), qPrintable(read.join(u'|')));
        QVERIFY2(read.contains(QStringLiteral("Pizza \U0001F355, Note")), qPrintable(read.join(u'|')));
    }

    // Tools & Options, "Hotkey…": the key is stored as Qt writes it, Off switches it off, Cancel and a
    // text that is no key combination change nothing.
    void hotkeySetting_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("refused");
        // Typed in lower case, the key is stored as Qt writes it: "ctrl+alt+k" becomes
        // "Ctrl+Alt+K".
        QTest::newRow("key") << QStringLiteral("ctrl+alt+k") << QVariant(QStringLiteral("Ctrl+Alt+K"))
                             << false;
        QTest::newRow("off") << QStringLiteral("off") << QVariant(QStringLiteral("Off")) << false;
        // A null input stands for Cancel; its null QVariant compares as the empty text of an unset
        // option.
        QTest::newRow("cancel") << QString() << QVariant() << false;
        QTest::newRow("a word") << QStringLiteral("hello") << QVariant() << true;
        QTest::newRow("no key") << QStringLiteral("Ctrl+Alt+") << QVariant() << true;
        QTest::newRow("bare letter") << QStringLiteral("k") << QVariant() << true;
    }
    void hotkeySetting() {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(bool, refused);
        QStringList told;
        // The callback is static, so it is cleared at the end, before the local list it captures
        // goes away.
        Form4::hotkeyChanged = [&told](const QString& setting) { told << setting; };
        Form4* launcher = forms::get<Form4>();
        answers->setNextInput(typed);
        if (refused)
            answers->setNextAnswer(vbOK);
        launcher->mHotkey->trigger();
        QCOMPARE(folder->option(QStringLiteral("Options8")).toString(), stored.toString());
        QCOMPARE(told, stored.isNull() ? QStringList() : QStringList{stored.toString()});
        // The input box is always one box; a refused text adds the box that says why.
        QCOMPARE(answers->shown().size(), refused ? 2 : 1);
        // The box asks with the key in force, the default while none is stored.
        QCOMPARE(answers->shown().first().defaultText, QStringLiteral("Ctrl+Alt+P"));
        if (refused)
            QVERIFY(answers->shown().last().text.contains(QStringLiteral("not a key combination")));
        Form4::hotkeyChanged = {};
    }

    // A stored key that cannot be had is told once in a box, and the program goes on; Off tells nothing.
    void hotkeyThatCannotBeHad() {
        PaletteHotkey hotkey;
        folder->setOption(QStringLiteral("Options8"), QStringLiteral("Off"));
        // "Off" gives no backend and shows no box.
        hotkey.start();
        QVERIFY(answers->shown().isEmpty());
        QCOMPARE(hotkey.hotkey()->backend(), platform::GlobalHotkey::Backend::None);
        folder->setOption(QStringLiteral("Options8"), QStringLiteral("Ctrl+Banana"));
        answers->setNextAnswer(vbOK);
        // A key name that cannot be parsed is told in one box, and start() returns.
        hotkey.start();
        QCOMPARE(answers->shown().size(), 1);
        QVERIFY(answers->shown().first().text.contains(QStringLiteral("Ctrl+Banana")));
        // Again at the same run: told already.
        hotkey.apply(QStringLiteral("Ctrl+Banana"));
        QCOMPARE(answers->shown().size(), 1);
        // Chosen again by the user, it is told again.
        answers->setNextAnswer(vbOK);
        // This test assigns no callback, so the second box shows that the hotkey object reacts to
        // a new choice by the user.
        Form4::hotkeyChanged(QStringLiteral("Ctrl+Banana"));
        QCOMPARE(answers->shown().size(), 2);
        Form4::hotkeyChanged = {};
    }

    void longListsShowTheBest() {
        QList<Note> many;
        // Names are zero-padded to four digits, from "Shop 0000" up to MaxShown + 49.
        for (int i = 0; i < Palette::MaxShown + 50; ++i)
            many.append({QStringLiteral("Shop %1").arg(i, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Links"),
                         {},
                         {},
                         {},
                         {},
                         {}});
        many.append({QStringLiteral("zz shop"), QStringLiteral("Links"), {}, {}, {}, {}, {}});
        many.append({QStringLiteral("Workshop"), QStringLiteral("Links"), {}, {}, {}, {}, {}});
        db::replaceNotes(many);
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        // With no text the list stops at MaxShown entries.
        QCOMPARE(palette->shownCount(), Palette::MaxShown);
        QTest::keyClicks(palette->TextSearch, QStringLiteral("shop"));
        // Whole words first, cut at the limit: the inner match is not shown until the text narrows.
        QCOMPARE(palette->shownCount(), Palette::MaxShown);
        // Every "Shop" name and "zz shop" start a word with "shop", which fills the limit, so the
        // inner match in "Workshop" is cut.
        QVERIFY(!listed(palette).contains(QStringLiteral("Workshop")));
        QTest::keyClicks(palette->TextSearch, QStringLiteral(" 02"));
        // Only the names from "Shop 0200" to "Shop 0249" start "Shop 02" here, so 50 holds only
        // while MaxShown is 200.
        QCOMPARE(listed(palette).size(), 50);
        // Three Backspaces remove " 02"; Home moves the cursor to the start, so "work" goes before
        // it and the text becomes "workshop".
        QTest::keyClick(palette->TextSearch, Qt::Key_Backspace);
        QTest::keyClick(palette->TextSearch, Qt::Key_Backspace);
        QTest::keyClick(palette->TextSearch, Qt::Key_Backspace);
        QTest::keyClick(palette->TextSearch, Qt::Key_Home);
        QTest::keyClicks(palette->TextSearch, QStringLiteral("work"));
        QCOMPARE(listed(palette), QStringList{QStringLiteral("Workshop")});
    }

    void emptyDatabase() {
        // With no notes, typing, moving, copying and Enter must all do nothing and open nothing.
        db::replaceNotes({});
        Palette* palette = forms::get<Palette>();
        palette->showPalette();
        QCOMPARE(palette->shownCount(), 0);
        QTest::keyClicks(palette->TextSearch, QStringLiteral("abc"));
        QTest::keyClick(palette->TextSearch, Qt::Key_Down);
        QTest::keyClick(palette->TextSearch, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(palette->TextSearch, Qt::Key_Return);
        QCOMPARE(palette->shownCount(), 0);
        QVERIFY(opened.isEmpty());
    }
};

// QTEST_MAIN supplies main(), which runs each private slot as a test in turn.
QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
