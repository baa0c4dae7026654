// The records window: opening, what it shows, choosing records and categories, read-only mode.
#include "RecordsTest.h"
#include "platform/Twips.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/MsgBox.h"
#include "windows/formsfill/Form7.h"

#include <QAccessible>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolButton>

namespace {

// What a screen reader says for the control: its name, or for a list box with a text field (whose name
// is its text on this platform) the label it is labelled by.
QString spokenName(QWidget* w) {
    // Without an accessibility interface there is nothing a screen reader could say, so an empty
    // name is returned and the caller's comparison fails with an empty actual value instead of
    // crashing.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return {};
    // For a combo box the name comes from the first Label relation, not from the box itself; if no
    // label relation exists the result is empty.
    if (qobject_cast<QComboBox*>(w)) {
        const auto labels = iface->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return iface->text(QAccessible::Name);
}

} // namespace

// Each slot builds its own program folder and dialog answerer on the stack, so every test starts
// from fresh files with scripted message boxes; cleanup drops every loaded form, so a window left
// open by one test or data row never carries into the next.
class TestRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietPlatformWarnings(); }
    // Runs after every test function and after each data row, so each row opens a new records
    // window.
    void cleanup() { forms::dropAll(); }

    // Checks the window as it opens on the template database: the title, sixteen entries, the
    // position label on the first record, and list and set in step.
    void opensOnTheTemplateRecords() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // openRecordsWindow returns the form used for the rest of the test; any message box it
        // raises is answered by the answers object.
        Form1* form = user::openRecordsWindow();
        QCOMPARE(form->windowTitle(), QStringLiteral(" Pelmora Express"));
        QCOMPARE(form->ComboDescription->count(), 16);
        QCOMPARE(form->LabelButtom->text(), QStringLiteral("Record 1 / 16"));
        // Returns from the test at once if the list entries and the window's record set are out of
        // step, so later checks do not run on a broken state.
        VERIFY_IN_STEP(form);
        // The template's two links of the same name keep ID order in the list and in the set.
        const QStringList entries = [form] {
            QStringList l;
            for (int i = 0; i < form->ComboDescription->count(); ++i)
                l << form->ComboDescription->itemText(i);
            return l;
        }();
        // Exactly two entries carry the same description, and the second follows the first
        // directly.
        QCOMPARE(entries.count(QStringLiteral("Orvane Labs")), 2);
        const int first = int(entries.indexOf(QStringLiteral("Orvane Labs")));
        // Choosing by index rather than by text is needed here, since a text lookup would land on
        // the first twin both times.
        user::choose(form->ComboDescription, first);
        const int firstId = form->shownId();
        user::choose(form->ComboDescription, first + 1);
        // The later entry has the larger ID, which is how the twins keep ID order.
        QVERIFY(form->shownId() > firstId);
        // The label counts from one: the entry at index first + 1 is record first + 2, so index 4
        // would read "Record 6 / 16".
        QCOMPARE(form->LabelButtom->text(), QStringLiteral("Record %1 / 16").arg(first + 2));
    }

    // Stored texts are shown as they stand, never read as markup: the description in the list and in
    // the Delete question, the link in its tooltip.
    void storedTextsShownAsPlainText() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // The description carries tags that would render as bold if the text were taken as rich
        // text.
        const QString description = QStringLiteral("<b>Bold</b> Bank");
        // The link is an image tag; read as rich text it would become a picture instead of its own
        // characters.
        const QString link = QStringLiteral("<img src=\"file:///usr/share/pixmaps/debian-logo.png\">");
        // The second sample note is overwritten before the table is refilled, so the window opens
        // on these texts.
        QList<Note> notes = sampleNotes();
        notes[1].description = description;
        notes[1].link = link;
        db::replaceNotes(notes);
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, description);
        QCOMPARE(form->ComboDescription->currentText(), description);
        QCOMPARE(form->TextLink->text(), link);
        // Moving to two different points inside the link box produces a real mouse-move event over
        // it before its tooltip is read.
        QTest::mouseMove(form->TextLink, QPoint(5, 5));
        QTest::mouseMove(form->TextLink, QPoint(9, 6));
        const QString tip = form->TextLink->toolTip();
        QVERIFY(!tip.isEmpty());
        // The tooltip may be plain text or escaped rich text; rendering it the way Qt would and
        // comparing the plain result checks that the literal link is what the user sees in either
        // case.
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        QCOMPARE(shown.toPlainText(), link);
        // Answering No keeps the record; only the wording of the Delete question is checked.
        answers.setNextAnswer(vbNo);
        // ImageAcctsEdit[1] is the control whose accessible name is Delete.
        user::click(form->ImageAcctsEdit[1]);
        // value(0) yields an entry with empty text when no box was shown, so the comparison fails
        // instead of indexing past the end.
        QCOMPARE(answers.shown().value(0).text,
                 QStringLiteral("Are you sure you want to Delete ") + description + QStringLiteral("?"));
    }

    // View / Link opens Forms Fill on the sets of the record shown, making one named after it, and the
    // two windows close together.
    void viewLinkOpensTheRecordsSets() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = user::openRecordsWindow();
        // findText gives the index of that description in the list; choosing that index shows the
        // record.
        const int gmail = form->ComboDescription->findText(QStringLiteral("Gmail"));
        user::choose(form->ComboDescription, gmail);
        // The appended text is not yet stored; the check below shows it is written before the sets
        // window opens.
        user::typeInto(form->TextNotes, QStringLiteral(" and more"));
        // ImageAttach is the control named "View / Link to Form Fill Set".
        QTest::mouseClick(form->ImageAttach, Qt::LeftButton);
        Form7* sets = forms::find<Form7>();
        QVERIFY(sets && sets->isVisible());
        // Module1::FormFillLinked marks the two windows as opened together; it must be cleared
        // once they close.
        QVERIFY(Module1::FormFillLinked);
        QCOMPARE(sets->ComboTitle->currentText(), QStringLiteral("Gmail"));
        // FrmFill holds the sets; exactly one row was made, and its ALRecID column holds the ID of
        // the record shown.
        const QMap<int, QVariantMap> linked = db::rows(QStringLiteral("FrmFill"));
        QCOMPARE(linked.size(), 1);
        QCOMPARE(linked.first().value(QStringLiteral("ALRecID")).toInt(), db::idOf(QStringLiteral("Gmail")));
        // What was typed into the record went with it before the other window opened.
        QVERIFY(db::note(db::idOf(QStringLiteral("Gmail")))
                    .value(QStringLiteral("Note"))
                    .toString()
                    .endsWith(QStringLiteral(" and more")));
        // The records window sits 500 twips above the sets window, converted to pixels at the
        // current scale.
        QCOMPARE(form->y(), sets->y() - platform::twips::toPixels(500));
        // Unloading the records window also unloads the linked sets window and clears the link
        // flag.
        QVERIFY(forms::unload<Form1>());
        QVERIFY(!forms::isLoaded<Form7>());
        QVERIFY(!Module1::FormFillLinked);
    }

    // Each row trims the sample notes to a count and chooses an entry by index; the label shows
    // index + 1 over the count.
    void positionLabel_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("label");
        QTest::newRow("third of twelve") << 12 << 2 << "Record 3 / 12";
        QTest::newRow("last of twelve") << 12 << 11 << "Record 12 / 12";
        // One record is the smallest list that shows a label: entry 0 gives "Record 1 / 1".
        QTest::newRow("single record") << 1 << 0 << "Record 1 / 1";
    }
    void positionLabel() {
        QFETCH(int, records);
        QFETCH(int, entry);
        QFETCH(QString, label);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // mid(0, records) keeps the first records sample notes, for example 12 of them in the
        // first two rows.
        db::replaceNotes(sampleNotes().mid(0, records));
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, entry);
        QCOMPARE(form->LabelButtom->text(), label);
        VERIFY_IN_STEP(form);
    }

    // With no rows the description box shows its placeholder "Select", the label is blank, and
    // text typed into Notes has no record to go to.
    void emptyTableShowsNothingAndStoresNothing() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes({});
        Form1* form = user::openRecordsWindow();
        QCOMPARE(form->ComboDescription->currentText(), QStringLiteral("Select"));
        QCOMPARE(form->ComboDescription->count(), 0);
        QCOMPARE(form->LabelButtom->text(), QString());
        user::typeInto(form->TextNotes, QStringLiteral("nowhere to go"));
        // Leaving the notes box is what would store its text; the search box is hidden when the
        // window opens, so the description box takes the focus instead.
        user::leaveTo(form->TextSearch->isVisible() ? form->TextSearch
                                                    : static_cast<QWidget*>(form->ComboDescription));
        user::pressCloseBox(form);
        // No row was made by typing, leaving or closing, so the typed notes were dropped.
        QVERIFY(db::rows().isEmpty());
        // Nothing to delete or rename.
        form = user::openRecordsWindow();
        // Delete and Rename are clicked with no record shown; neither asks a question nor reports
        // anything.
        user::click(form->ImageAcctsEdit[1]);
        user::click(form->ImageAcctsEdit[2]);
        QVERIFY(answers.shown().isEmpty());
    }

    // A window that cannot open its data says why and is dropped, like any window whose load fails;
    // the next opening tries again.
    void windowWithoutItsDataIsDropped_data() {
        // Two kinds of damage: the database file removed, or replaced by 4096 bytes of 'x' that
        // are not a database.
        QTest::addColumn<QString>("damage");
        QTest::newRow("file missing") << "missing";
        QTest::newRow("file not a database") << "garbage";
    }
    void windowWithoutItsDataIsDropped() {
        QFETCH(QString, damage);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // appFile resolves the database file inside this test's program folder, so only this copy
        // is damaged.
        const QString path = Module1::appFile(Module1::DatabaseFile);
        QVERIFY(QFile::remove(path));
        if (damage == QLatin1String("garbage")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        // The failed load reports itself in one message box, answered OK.
        answers.setNextAnswer(vbOK); // the load's message
        // showAtRightEdge returns false when the window could not load its data.
        QVERIFY(!Form1::showAtRightEdge());
        QCOMPARE(answers.shown().size(), 1);
        QVERIFY(!answers.shown()[0].text.isEmpty());
        QVERIFY(!forms::isLoaded<Form1>());
        // Deleted widgets are only destroyed when deferred deletes are delivered; flushing them
        // lets the loop confirm that no Form1 remains among the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<Form1*>(w));
        // With its file back, the window opens on it.
        QFile::remove(path);
        // The template is written again with the program's database password, so the next opening
        // succeeds without a second message and the count stays at 1.
        data::Template::write(path, Module1::DbPassword);
        Form1* form = user::openRecordsWindow();
        QVERIFY(form);
        QVERIFY(form->ComboDescription->count() > 0);
        QCOMPARE(answers.shown().size(), 1);
    }

    void choosingARecordShowsIt() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // replaceNotes returns the new row IDs in the order the notes were given, so ids[3] is the
        // fourth sample note.
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        QCOMPARE(form->shownId(), ids[3]);
        // Category, subcategory, link and notes all come from the one record chosen.
        QCOMPARE(form->ComboCategory->currentText(), QStringLiteral("Links"));
        QCOMPARE(form->ComboSubCategory->currentText(), QStringLiteral("News"));
        QCOMPARE(form->TextLink->text(), QStringLiteral("https://news.example"));
        QCOMPARE(form->TextNotes->toPlainText(), QStringLiteral("read daily"));
        // The subcategory lists now hold the subcategories of Links only.
        QStringList listed;
        for (int i = 0; i < form->ComboSubCategory->count(); ++i)
            listed << form->ComboSubCategory->itemText(i);
        // The window orders subcategories without regard to letter case, so the expected list is
        // sorted the same way before comparing.
        QStringList links = db::subCategories(QStringLiteral("Links"));
        std::sort(links.begin(), links.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(listed, links);
        // Form1::SubCatListCateg is a static that records which category the subcategory list was
        // filled for.
        QCOMPARE(Form1::SubCatListCateg, QStringLiteral("Links"));

        // Switching to Bank replaces every field: its empty note and missing subcategory must
        // clear what Daily News showed.
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        QCOMPARE(form->TextUserID->text(), QStringLiteral("me"));
        QCOMPARE(form->TextPwd->text(), QStringLiteral("secret"));
        QCOMPARE(form->TextNotes->toPlainText(), QString());
        QCOMPARE(form->ComboSubCategory->currentText(), QString());
    }

    // Each row names a record of one category, which boxes are enabled for it, and the object name
    // of the icon label whose picture the record's icon copies; an empty icon name marks the
    // shortcut case.
    void fieldsFollowTheCategory_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Accounts") << "Bank" << true << true << "ImageAccounts";
        QTest::newRow("Links") << "Daily News" << true << false << "ImageLinks";
        // Shortcuts take their icon from their target, so only a non-null icon is checked.
        QTest::newRow("Shortcuts") << "Editor" << true << false << "";
        QTest::newRow("Notes") << "Groceries" << false << false << "ImageNotes";
    }
    void fieldsFollowTheCategory() {
        QFETCH(QString, description);
        QFETCH(bool, link);
        QFETCH(bool, account);
        QFETCH(QString, icon);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, description);
        QCOMPARE(form->TextLink->isEnabled(), link);
        QCOMPARE(form->TextUserID->isEnabled(), account);
        QCOMPARE(form->TextPwd->isEnabled(), account);
        QCOMPARE(form->CheckSubmit->isEnabled(), account);
        QVERIFY(form->TextNotes->isEnabled());
        // Choosing a record leaves the subcategory box disabled in every row, Shortcuts included;
        // it is enabled only by changing the category.
        QVERIFY(!form->ComboSubCategory->isEnabled());
        if (icon.isEmpty()) {
            // A shortcut shows the icon of its target (see the flyout tests for which).
            QVERIFY(!form->ImageIcon->pixmap().isNull());
        } else {
            // The icon label is found by object name, and its picture must equal the record's icon
            // pixel for pixel.
            auto* source = form->findChild<ClickLabel*>(icon);
            QCOMPARE(form->ImageIcon->pixmap().toImage(), source->pixmap().toImage());
        }
    }

    // Changing the category writes to the database at once, without leaving any box first.
    void choosingACategoryStoresItAtOnce() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        // Moving Daily News to Notes sets its subcategory to null and disables the link box.
        user::choose(form->ComboCategory, QStringLiteral("Notes"));
        QCOMPARE(db::note(ids[3]).value(QStringLiteral("Category")).toString(), QStringLiteral("Notes"));
        QVERIFY(db::note(ids[3]).value(QStringLiteral("SubCategory")).isNull());
        QVERIFY(!form->TextLink->isEnabled());

        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        // Moving Bank to Shortcuts enables the subcategory box, gives it focus and fills it with
        // the Shortcuts subcategories.
        user::choose(form->ComboCategory, QStringLiteral("Shortcuts"));
        QCOMPARE(db::note(ids[1]).value(QStringLiteral("Category")).toString(), QStringLiteral("Shortcuts"));
        QVERIFY(form->ComboSubCategory->isEnabled());
        // Focus may arrive after the choice returns, so QTRY_VERIFY polls until it does or times
        // out.
        QTRY_VERIFY(form->ComboSubCategory->hasFocus());
        QStringList listed;
        for (int i = 0; i < form->ComboSubCategory->count(); ++i)
            listed << form->ComboSubCategory->itemText(i);
        QStringList shortcuts = db::subCategories(QStringLiteral("Shortcuts"));
        // Both lists are sorted here, so only their contents are compared, not the order the
        // window uses.
        listed.sort(Qt::CaseInsensitive);
        shortcuts.sort(Qt::CaseInsensitive);
        QCOMPARE(listed, shortcuts);
        // Nothing else of the record changed.
        QCOMPARE(db::note(ids[1]).value(QStringLiteral("UserID")).toString(), QStringLiteral("me"));
    }

    // With read-only mode on, every editing control is disabled or read-only and every row
    // compares equal to its state before.
    void readOnlyModeWritesNothing() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        const auto before = db::rows();
        // Set before opening, since the window's controls are checked right after it opens.
        Module1::ReadOnlyMode = true;
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        // The generate-password button is found by object name; if it is missing, the failure
        // names it instead of dereferencing a null pointer.
        for (QWidget* w : QList<QWidget*>{form->ComboCategory, form->ComboSubCategory, form->CheckSubmit,
                                          form->CommandEditSC, form->ImageAcctsEdit[0],
                                          form->ImageAcctsEdit[1], form->ImageAcctsEdit[2],
                                          form->findChild<QWidget*>(QStringLiteral("CmdGeneratePwd"))})
            QVERIFY2(w && !w->isEnabled(),
                     qPrintable(w ? w->objectName() : QStringLiteral("CmdGeneratePwd")));
        for (QLineEdit* t : {form->TextLink, form->TextUserID, form->TextPwd})
            QVERIFY2(t->isReadOnly(), qPrintable(t->objectName()));
        QVERIFY(form->TextNotes->isReadOnly());
        // Typing into the read-only box leaves its text unchanged.
        user::typeInto(form->TextUserID, QStringLiteral("changed"));
        QCOMPARE(form->TextUserID->text(), QStringLiteral("me"));
        user::leaveTo(form->TextNotes);
        // The copies still work.
        user::click(form->ImageCopyPwd);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("secret"));
        user::pressCloseBox(form);
        // Comparing every row shows that neither leaving a box nor closing wrote anything.
        QCOMPARE(db::rows(), before);
        Q_UNUSED(ids);
    }

    // Another writer (a second program on a synced file) changes Bank's password while the window shows
    // it. Only what the user typed is written, never over the other writer's value: where both changed
    // the password, the user's version stays in Bank and the other one in a marked copy, said once.
    void anotherWritersChangeIsNeverUndone_data() {
        // Each row names the box retyped (empty for none), what is typed, the Pwd and Note
        // expected in Bank, and whether a marked copy keeps the other writer's value.
        QTest::addColumn<QString>("typedBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("keptCopy");
        // Entering and leaving boxes without typing writes nothing, so the other writer's "theirs"
        // stays.
        QTest::newRow("boxes entered and left") << QString() << QString() << "theirs" << QString() << false;
        QTest::newRow("another box typed") << "TextNotes"
                                           << "mine"
                                           << "theirs"
                                           << "mine" << false;
        // Both changed the password: Bank keeps "mine", and a copy keeps "theirs", announced in
        // one message.
        QTest::newRow("the same box typed") << "TextPwd"
                                            << "mine"
                                            << "mine" << QString() << true;
        // Typing the very value the other writer stored is no conflict, so no copy is made.
        QTest::newRow("the same value typed") << "TextPwd"
                                              << "theirs"
                                              << "theirs" << QString() << false;
    }
    void anotherWritersChangeIsNeverUndone() {
        QFETCH(QString, typedBox);
        QFETCH(QString, typed);
        QFETCH(QString, pwd);
        QFETCH(QString, note);
        QFETCH(bool, keptCopy);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        const int bank = db::idOf(QStringLiteral("Bank"));
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        {
            // A second recordset on the same connection plays the other writer; it updates Bank's
            // Pwd behind the window and is destroyed at the closing brace.
            data::Recordset other;
            other.Open(QStringLiteral("Select * from Notes"), db::connection());
            other.setFilter(QStringLiteral("ID=%1").arg(bank));
            other.Fields(QStringLiteral("Pwd")).setValue(QStringLiteral("theirs"));
            other.Update();
        }
        // The conflict message is answered only in the row where one is expected.
        if (keptCopy)
            answers.setNextAnswer(vbOK);
        // The password box is entered in every row, so the row that types nothing covers entering
        // and leaving alone.
        user::clickInto(form->TextPwd);
        if (!typedBox.isEmpty())
            user::retype(form->findChild<QWidget*>(typedBox), typed);
        user::leaveTo(form->TextUserID);
        // Closing runs the window's last store; processEvents then delivers anything the close
        // queued.
        user::pressCloseBox(form);
        QCoreApplication::processEvents();

        const QVariantMap stored = db::note(bank);
        QCOMPARE(stored.value(QStringLiteral("Pwd")).toString(), pwd);
        QCOMPARE(stored.value(QStringLiteral("Note")).toString(), note);
        // Nobody touched UserID, so it must still read "me".
        QCOMPARE(stored.value(QStringLiteral("UserID")).toString(), QStringLiteral("me"));
        QMap<int, QVariantMap> copies;
        const QMap<int, QVariantMap> all = db::rows();
        // Copies are recognised by a description starting with "Bank (changed elsewhere "; the
        // rest of it is not checked.
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->value(QStringLiteral("Description"))
                    .toString()
                    .startsWith(QStringLiteral("Bank (changed elsewhere ")))
                copies.insert(it.key(), *it);
        QCOMPARE(copies.size(), keptCopy ? 1 : 0);
        QCOMPARE(answers.shown().size(), keptCopy ? 1 : 0);
        if (keptCopy) {
            const QVariantMap copy = copies.first();
            QCOMPARE(copy.value(QStringLiteral("Pwd")).toString(), QStringLiteral("theirs"));
            // The copy carries Bank's Category, Link and UserID unchanged, so only its password
            // differs.
            for (const char* column : {"Category", "Link", "UserID"})
                QCOMPARE(copy.value(QLatin1String(column)), stored.value(QLatin1String(column)));
            // The message names the copy by its full description, so the user can find it.
            QVERIFY2(
                answers.shown().first().text.contains(copy.value(QStringLiteral("Description")).toString()),
                qPrintable(answers.shown().first().text));
        }
    }

    // The button beside the password box: a new password, shown, stored when the box is left.
    void newPasswordIsStoredWhenTheBoxIsLeft() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        // The button is looked up by object name; before any record is chosen it must be enabled
        // exactly when the password box is.
        auto* button = form->findChild<QToolButton*>(QStringLiteral("CmdGeneratePwd"));
        QVERIFY(button);
        QCOMPARE(button->isEnabled(), form->TextPwd->isEnabled());
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        const QString made = form->TextPwd->text();
        // A generated password is 20 characters long and is shown in clear until the box is left.
        QCOMPARE(made.size(), 20);
        QCOMPARE(form->TextPwd->echoMode(), QLineEdit::Normal);
        user::leaveTo(form->TextNotes);
        // Leaving the box masks the password again and stores it in Bank.
        QCOMPARE(form->TextPwd->echoMode(), QLineEdit::Password);
        QCOMPARE(db::note(db::idOf(QStringLiteral("Bank"))).value(QStringLiteral("Pwd")).toString(), made);
        Q_UNUSED(ids);
    }

    void launcherOpensAFreshWindowAtTheRightEdge() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        // Module1::SelCategory holds a requested category; opening the window consumes it and
        // leaves it empty.
        Module1::SelCategory = QStringLiteral("Accounts");
        // A QPointer becomes null if the form it guards is deleted, so the check below holds
        // whether the previous form was deleted or merely replaced.
        QPointer<Form1> old = forms::get<Form1>();
        Form1* form = user::openRecordsWindow();
        QVERIFY(Module1::SelCategory.isEmpty());
        QVERIFY(form != old.data() || old.isNull());
        QVERIFY(form->isVisible());
        QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        // Its outer frame 100 twips from the right edge of the screen, vertically centred (to the pixel).
        const double tpp = platform::twips::perPixel();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = form->frameGeometry();
        // The gap may miss 100 twips by one pixel's worth: at 15 twips per pixel a 7-pixel gap is
        // 105 twips, 5 off and accepted.
        QVERIFY(qAbs((screen.right() - frame.right()) * tpp - 100) <= tpp);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
        // The client area, not the frame, is ClientWidth by ClientHeight twips converted to
        // pixels.
        QCOMPARE(form->size(), QSize(platform::twips::toPixels(Form1::ClientWidth),
                                     platform::twips::toPixels(Form1::ClientHeight)));
        // Opened without a requested category, it lists every record.
        QCOMPARE(form->ComboDescription->count(), 16);
    }

    // Each row pairs an object name with the name a screen reader must say; members of a control
    // array are named with their index in parentheses, such as "ImageAcctsEdit(0)".
    void controlsAreNamedAndReadOut_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("new") << "ImageAcctsEdit(0)"
                             << "New";
        QTest::newRow("delete") << "ImageAcctsEdit(1)"
                                << "Delete";
        QTest::newRow("rename") << "ImageAcctsEdit(2)"
                                << "Rename";
        QTest::newRow("attach") << "ImageAttach"
                                << "View / Link to Form Fill Set";
        QTest::newRow("search") << "TextSearch"
                                << "Enter Text to search";
        QTest::newRow("find next") << "ImageMoveNext"
                                   << "Find Next";
        QTest::newRow("open link") << "ImageGo"
                                   << "Open Link";
        QTest::newRow("go") << "ImageLogin"
                            << "Go";
        // For the combo boxes these are the texts of their labels, as spokenName reads them.
        QTest::newRow("description") << "ComboDescription"
                                     << "Descrip";
        QTest::newRow("category") << "ComboCategory"
                                  << "Category";
        QTest::newRow("subcategory") << "ComboSubCategory"
                                     << "SubCat";
        QTest::newRow("category filter") << "CheckFilterCat"
                                         << "Filter Records by Category";
        QTest::newRow("subcategory filter") << "CheckFilterSubCat"
                                            << "Filter Records by SubCategory";
        QTest::newRow("edit list") << "CommandEditSC"
                                   << "Edit List";
        QTest::newRow("add") << "CommandSubCatAdd"
                             << "Add";
        QTest::newRow("del") << "CommandSubCatDel"
                             << "Del";
        QTest::newRow("exit") << "CommandSubCatExit"
                              << "Exit";
        QTest::newRow("auto submit") << "CheckSubmit"
                                     << "Auto Submit";
        QTest::newRow("explore")
            << "ImageExplore"
            << "Explore [Enter or Paste Links, or Drag and Drop Files or Folders into Link Text "
               "Box]";
        QTest::newRow("link") << "TextLink"
                              << "Link";
        QTest::newRow("user id") << "TextUserID"
                                 << "ID";
        QTest::newRow("copy user id") << "ImageUsrID"
                                      << "Copy UserID to Clipboard";
        QTest::newRow("password") << "TextPwd"
                                  << "Pwd";
        QTest::newRow("copy password") << "ImageCopyPwd"
                                       << "Copy Pwd to Clipboard";
        QTest::newRow("one-time code") << "PicOtp"
                                       << "One-time code";
        QTest::newRow("copy one-time code") << "ImageCopyOtp"
                                            << "Copy One-Time Code to Clipboard";
        QTest::newRow("notes") << "TextNotes"
                               << "Notes";
    }
    void controlsAreNamedAndReadOut() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = user::openRecordsWindow();
        // findChild searches all descendants by object name; a missing control fails with its name
        // in the message.
        auto* w = form->findChild<QWidget*>(control);
        QVERIFY2(w, qPrintable(control));
        QCOMPARE(spokenName(w), name);
    }

    void titleAndHiddenControls() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        Form1* form = user::openRecordsWindow();
        // The title lists three categories separated by five spaces each.
        QCOMPARE(form->LabelTitle[0]->text(), QStringLiteral("Accounts     Links     Shortcuts"));
        // The second title label exists but is hidden, named with its index in parentheses.
        QVERIFY(form->LabelTitle[1] && !form->LabelTitle[1]->isVisible());
        QCOMPARE(form->LabelTitle[1]->objectName(), QStringLiteral("LabelTitle(1)"));
        for (QWidget* w :
             QList<QWidget*>{form->TextSearch, form->ImageMoveNext, form->ImageGo, form->ComboSubCategoryEdit,
                             form->CommandSubCatAdd, form->ImageAccounts, form->Pic, form->Picture1})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        // Timer1 is set to one second but is not running when the window opens.
        QCOMPARE(form->Timer1->interval(), 1000);
        QVERIFY(!form->Timer1->isActive());
        // The background ends at 250 near the top, so the hidden pictures take that grey.
        QCOMPARE(form->Pic->palette().color(QPalette::Window), QColor(250, 250, 250));
    }
};

// QTEST_MAIN creates a full application object, which these window tests need.
QTEST_MAIN(TestRecords)
#include "tst_records.moc"
