// Subcategories in the records window: assigning one, the edit mode, adding and deleting.
#include "RecordsTest.h"
#include "windows/common/MsgBox.h"

namespace {

// Copies the combo's item texts in list order, so whole lists can be compared with QCOMPARE.
QStringList entries(QComboBox* combo) {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// Counts the rows of the SubCategory table, so tests can compare the count before and after an add
// or a delete.
int subCategoryRows() {
    return int(db::rows(QStringLiteral("SubCategory")).size());
}

} // namespace

// Every test builds its own folder, dialog answers and records window. cleanup drops the forms, so
// subcategory edits made in one test never reach the next.
class TestSubCategories : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { quietPlatformWarnings(); }
    void cleanup() { forms::dropAll(); }

    // The subcategory combo stays disabled until the record's category is chosen again. Choosing
    // Links enables it with the record's News, and choosing Weather writes to ids[3] (Daily News)
    // and disables it again.
    void assigningASubcategory() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        QVERIFY(!form->ComboSubCategory->isEnabled());
        // A subcategory is changed by choosing the category again.
        user::choose(form->ComboCategory, QStringLiteral("Links"));
        QVERIFY(form->ComboSubCategory->isEnabled());
        QCOMPARE(form->ComboSubCategory->currentText(), QStringLiteral("News"));
        user::choose(form->ComboSubCategory, QStringLiteral("Weather"));
        QCOMPARE(db::note(ids[3]).value(QStringLiteral("SubCategory")).toString(), QStringLiteral("Weather"));
        QVERIFY(!form->ComboSubCategory->isEnabled());
        // Another record shows its own subcategory; the lists still hold those of Links.
        user::choose(form->ComboDescription, QStringLiteral("Cinema"));
        QCOMPARE(form->ComboSubCategory->currentText(), QStringLiteral("News"));
        QVERIFY(entries(form->ComboSubCategory).contains(QStringLiteral("Radio Stations")));
        QVERIFY(!entries(form->ComboSubCategory).contains(QStringLiteral("Folders")));
    }

    // With Daily News shown, the subcategory filter leaves 2 records. Entering edit mode turns the
    // filter off and brings all 12 back. The edit combo then sits at the same x, y and width as
    // the subcategory combo and takes focus; QTRY is used because the focus may arrive after the
    // click.
    void editModeCoversTheBoxAndEndsWithAnyChoice() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        user::click(form->CheckFilterSubCat);
        QCOMPARE(form->ComboDescription->count(), 2);
        user::click(form->CommandEditSC);
        // Entering edit mode switches the subcategory filter off.
        QVERIFY(!form->CheckFilterSubCat->isChecked());
        QCOMPARE(form->ComboDescription->count(), 12);
        for (QWidget* w : QList<QWidget*>{form->CommandSubCatAdd, form->CommandSubCatDel,
                                          form->CommandSubCatExit, form->ComboSubCategoryEdit})
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(!form->CheckFilterSubCat->isVisible());
        QVERIFY(!form->CommandEditSC->isVisible());
        QCOMPARE(form->ComboSubCategoryEdit->x(), form->ComboSubCategory->x());
        QCOMPARE(form->ComboSubCategoryEdit->y(), form->ComboSubCategory->y());
        QCOMPARE(form->ComboSubCategoryEdit->width(), form->ComboSubCategory->width());
        QTRY_VERIFY(form->ComboSubCategoryEdit->hasFocus());
        user::click(form->CommandSubCatExit);
        QVERIFY(!form->ComboSubCategoryEdit->isVisible());
        QVERIFY(form->CommandEditSC->isVisible() && form->CheckFilterSubCat->isVisible());
        // Choosing another record ends it too.
        user::click(form->CommandEditSC);
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        QVERIFY(!form->CommandSubCatAdd->isVisible());
        QVERIFY(form->CommandEditSC->isVisible());
    }

    // Each row gives the name typed in Form11, the type option picked, the message expected after
    // it, and how many rows are added. The duplicate check ignores case but is per type: News
    // already exists for Links but not for Shortcuts. An empty name with no type adds nothing and
    // shows no message.
    void addSubcategory_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("added");
        QTest::newRow("exists for Links") << "News"
                                          << "Links"
                                          << "Sub Category already Exists" << 0;
        QTest::newRow("exists in another case") << "news"
                                                << "Links"
                                                << "Sub Category already Exists" << 0;
        QTest::newRow("same name for Shortcuts") << "News"
                                                 << "Shortcuts"
                                                 << "" << 1;
        QTest::newRow("apostrophe") << "Driver's"
                                    << "Links"
                                    << "" << 1;
        QTest::newRow("empty name") << ""
                                    << ""
                                    << "" << 0;
    }
    void addSubcategory() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(int, added);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        const int before = subCategoryRows();
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        user::click(form->CommandEditSC);
        // The hook checks the prompt texts and that both type options are offered, then answers
        // with the row's name and type.
        answers.setNextModal(QStringLiteral("Form11"), [&](QWidget* w) {
            auto* dialog = qobject_cast<Form11*>(w);
            QCOMPARE(dialog->Label1->text(), QStringLiteral("Plese Enter Sub Category"));
            QCOMPARE(dialog->Label4->text(), QStringLiteral("Sub Category"));
            QVERIFY(!dialog->OptionLink->isHidden() && !dialog->OptionShortcut->isHidden());
            user::answerInput(name, type)(w);
        });
        // An OK is queued only when a message is expected, because that message would otherwise
        // have no answer.
        if (!message.isEmpty())
            answers.setNextAnswer(vbOK);
        user::click(form->CommandSubCatAdd);
        // Form11 itself counts as one shown dialog, so a message makes two.
        QCOMPARE(answers.shown().size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty())
            QCOMPARE(answers.shown()[1].text, message);
        QCOMPARE(subCategoryRows(), before + added);
        if (added)
            QVERIFY(db::subCategories(type).contains(name));
        // The lists still hold the subcategories of Links, and the record's own one stays shown.
        QStringList links = db::subCategories(QStringLiteral("Links"));
        links.sort(Qt::CaseInsensitive);
        QCOMPARE(entries(form->ComboSubCategory), links);
        QCOMPARE(entries(form->ComboSubCategoryEdit), links);
        QCOMPARE(form->ComboSubCategory->currentText(), QStringLiteral("News"));
        QCOMPARE(form->ComboSubCategoryEdit->currentIndex(), -1);
        QVERIFY(!forms::isLoaded<Form11>());
    }

    void addWithoutATypeAsksForOne() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        const int before = subCategoryRows();
        Form1* form = user::openRecordsWindow();
        user::click(form->CommandEditSC);
        // The OK is queued inside the hook, before Return, because the "Please Check Sub Category
        // Type" message appears during that key press. Form11 must stay open, and a second Return
        // after choosing Shortcut adds Podcasts.
        answers.setNextModal(QStringLiteral("Form11"), [&](QWidget* w) {
            auto* dialog = qobject_cast<Form11*>(w);
            QTest::keyClicks(dialog->TextInput, QStringLiteral("Podcasts"));
            answers.setNextAnswer(vbOK);
            QTest::keyClick(dialog->TextInput, Qt::Key_Return);
            QVERIFY(dialog->isVisible()); // still open
            QCOMPARE(answers.shown().last().text, QStringLiteral("Please Check Sub Category Type"));
            dialog->OptionShortcut->click();
            QTest::keyClick(dialog->TextInput, Qt::Key_Return);
        });
        user::click(form->CommandSubCatAdd);
        QCOMPARE(subCategoryRows(), before + 1);
        QVERIFY(db::subCategories(QStringLiteral("Shortcuts")).contains(QStringLiteral("Podcasts")));
    }

    // Even with a name and the Link type set, closing Form11 by its close box must add no row.
    void addClosedByTheCloseBoxAddsNothing() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const int before = subCategoryRows();
        Form1* form = user::openRecordsWindow();
        user::click(form->CommandEditSC);
        answers.setNextModal(QStringLiteral("Form11"), [](QWidget* w) {
            auto* dialog = qobject_cast<Form11*>(w);
            QTest::keyClicks(dialog->TextInput, QStringLiteral("Podcasts"));
            dialog->OptionLink->click();
            user::pressCloseBox(w);
        });
        user::click(form->CommandSubCatAdd);
        QCOMPARE(subCategoryRows(), before);
    }

    // When nothing is chosen the answer column is unused. The only message is "Select a Sub
    // Category", which gets vbOK.
    void deleteSubcategory_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("answer");
        QTest::newRow("nothing chosen") << "" << 0;
        QTest::newRow("no") << "Weather" << int(vbNo);
        QTest::newRow("yes") << "Weather" << int(vbYes);
        QTest::newRow("yes, the record's own") << "News" << int(vbYes);
    }
    void deleteSubcategory() {
        QFETCH(QString, chosen);
        QFETCH(int, answer);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        const QList<int> ids = db::replaceNotes(sampleNotes());
        const int before = subCategoryRows();
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Daily News"));
        user::click(form->CommandEditSC);
        if (!chosen.isEmpty())
            user::choose(form->ComboSubCategoryEdit, chosen);
        // The confirmation is answered from the row, or with OK for the "Select a Sub Category"
        // message.
        answers.setNextAnswer(chosen.isEmpty() ? int(vbOK) : answer);
        user::click(form->CommandSubCatDel);
        QCOMPARE(answers.shown().size(), 1);
        if (chosen.isEmpty()) {
            QCOMPARE(answers.shown()[0].text, QStringLiteral("Select a Sub Category"));
            QCOMPARE(subCategoryRows(), before);
            return;
        }
        // The confirmation names the chosen subcategory and uses the critical icon. Only vbYes
        // removes the row, so the count drops by 1 for yes and by 0 for no.
        QCOMPARE(answers.shown()[0].text, QStringLiteral("Are you sure you want to Delete SubCategory: ") +
                                              chosen + QStringLiteral("?"));
        QCOMPARE(answers.shown()[0].icon, int(vbCritical));
        QCOMPARE(subCategoryRows(), before - (answer == vbYes ? 1 : 0));
        QCOMPARE(db::subCategories(QStringLiteral("Links")).contains(chosen), answer != vbYes);
        QCOMPARE(entries(form->ComboSubCategoryEdit).contains(chosen), answer != vbYes);
        // Records keep the name, and the box keeps showing the record's own subcategory.
        QCOMPARE(db::note(ids[3]).value(QStringLiteral("SubCategory")).toString(), QStringLiteral("News"));
        QCOMPARE(form->ComboSubCategory->currentText(), QStringLiteral("News"));
        // After a deletion the edit combo has no selection, so a second Delete gets "Select a Sub
        // Category" again.
        if (answer == vbYes) {
            QCOMPARE(form->ComboSubCategoryEdit->currentIndex(), -1);
            // A second Delete needs a new choice.
            answers.setNextAnswer(vbOK);
            user::click(form->CommandSubCatDel);
            QCOMPARE(answers.shown().last().text, QStringLiteral("Select a Sub Category"));
        }
    }

    // The filter finds the records of a subcategory, also when its name has an apostrophe and when its
    // row was deleted.
    void subcategoryFilter_data() {
        // Runs the filter for a plain name and for one with an apostrophe.
        QTest::addColumn<QString>("subCategory");
        QTest::newRow("plain") << "News";
        QTest::newRow("apostrophe") << "Driver's";
    }
    // Two Driver's records and one more News record are added. Unticking later must restore all 15
    // notes, the 12 samples plus these 3.
    void subcategoryFilter() {
        QFETCH(QString, subCategory);
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        QList<Note> notes = sampleNotes();
        notes.append({QStringLiteral("Licence Office"),
                      QStringLiteral("Links"),
                      QStringLiteral("Driver's"),
                      {},
                      {},
                      {},
                      {}});
        notes.append({QStringLiteral("Road Rules"),
                      QStringLiteral("Links"),
                      QStringLiteral("Driver's"),
                      {},
                      {},
                      {},
                      {}});
        notes.append(
            {QStringLiteral("Tabloid"), QStringLiteral("Links"), QStringLiteral("News"), {}, {}, {}, {}});
        db::replaceNotes(notes);
        Form1* form = user::openRecordsWindow();
        // Counts the notes with the chosen subcategory and finds the description that comes first
        // without regard to case. For Driver's that gives 2 records, with Licence Office before
        // Road Rules.
        int expected = 0;
        QString first;
        for (const Note& n : notes)
            if (n.subCategory.toString() == subCategory) {
                ++expected;
                if (first.isEmpty() || n.description.toString().compare(first, Qt::CaseInsensitive) < 0)
                    first = n.description.toString();
            }
        // The same record is chosen again after ticking the category filter, so that record's
        // subcategory is the one the subcategory filter takes.
        user::choose(form->ComboDescription, first);
        user::click(form->CheckFilterCat);
        QVERIFY(form->CheckFilterCat->isChecked());
        user::choose(form->ComboDescription, first);
        user::click(form->CheckFilterSubCat);
        QVERIFY(answers.shown().isEmpty());
        // Ticking one filter unticks the other: only the subcategory filter holds.
        QVERIFY(!form->CheckFilterCat->isChecked());
        QCOMPARE(form->FilterCat, QString());
        QCOMPARE(form->FilterSubCat, subCategory);
        QCOMPARE(form->ComboDescription->count(), expected);
        QCOMPARE(form->LabelButtom->text(), QStringLiteral("Record 1 / %1").arg(expected));
        VERIFY_IN_STEP(form);
        user::click(form->CheckFilterSubCat);
        QCOMPARE(form->ComboDescription->count(), int(notes.size()));
        VERIFY_IN_STEP(form);
    }

    // Bank's subcategory box is empty, so ticking the filter leaves FilterSubCat empty, all 12
    // records listed and Bank still shown.
    void subcategoryFilterWithAnEmptyBoxChangesNothing() {
        ProgramFolder folder;
        ScopedDialogAnswers answers;
        db::replaceNotes(sampleNotes());
        Form1* form = user::openRecordsWindow();
        user::choose(form->ComboDescription, QStringLiteral("Bank"));
        user::click(form->CheckFilterSubCat);
        QVERIFY(form->CheckFilterSubCat->isChecked());
        QCOMPARE(form->FilterSubCat, QString());
        QCOMPARE(form->ComboDescription->count(), 12);
        QCOMPARE(form->shownId(), db::idOf(QStringLiteral("Bank")));
        // Unticking it again has nothing to switch off either.
        user::click(form->CheckFilterSubCat);
        QVERIFY(!form->CheckFilterSubCat->isChecked());
        QCOMPARE(form->shownId(), db::idOf(QStringLiteral("Bank")));
    }
};

// Creates the application and runs every private slot of TestSubCategories.
QTEST_MAIN(TestSubCategories)
#include "tst_subcategories.moc"
