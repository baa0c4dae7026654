// The flyout lists, opened from the launcher through the real windows on a real database.
#include "LauncherFixture.h"
#include "platform/Shell.h"
#include "platform/Twips.h"
#include "support/RawDatabase.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/launcher/FlyoutLayout.h"
#include "windows/launcher/Form5.h"
#include "windows/launcher/Form6.h"
#include "windows/records/Form1.h"
#include "windows/records/Form11.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>

using platform::twips::fromPixels;
using platform::twips::toPixels;

namespace {

const QString Accounts = QStringLiteral("Accounts");
const QString Links = QStringLiteral("Links");
const QString Shortcuts = QStringLiteral("Shortcuts");

// The table Notes or SubCategory of the test's database, opened afresh.
struct Table {
    explicit Table(const QString& name) {
        cn.Open(Module1::connectionString());
        rs.Open(QStringLiteral("Select * from ") + name, cn);
    }
    data::Connection cn;
    data::Recordset rs;
};

int addNote(const QString& description, const QString& category, const QString& subCategory = {},
            const QString& link = {}) {
    Table notes(QStringLiteral("Notes"));
    notes.rs.AddNew();
    notes.rs.Fields(QStringLiteral("Description")).setValue(description);
    notes.rs.Fields(QStringLiteral("Category")).setValue(category);
    if (!subCategory.isEmpty())
        notes.rs.Fields(QStringLiteral("SubCategory")).setValue(subCategory);
    if (!link.isEmpty())
        notes.rs.Fields(QStringLiteral("Link")).setValue(link);
    notes.rs.Update();
    return notes.rs.Fields(QStringLiteral("ID")).Value().toInt();
}

// Deletes the rows of a table that pass the filter (all rows for an empty one).
void deleteRows(const QString& table, const QString& filter) {
    Table t(table);
    if (!filter.isEmpty())
        t.rs.setFilter(filter);
    while (t.rs.RecordCount() > 0) {
        t.rs.MoveFirst();
        t.rs.Delete();
    }
}

QVariantMap noteById(int id) {
    Table notes(QStringLiteral("Notes"));
    notes.rs.setFilter(QStringLiteral("ID=") + QString::number(id));
    QVariantMap row;
    if (notes.rs.RecordCount() == 0)
        return row;
    for (int i = 0; i < notes.rs.FieldCount(); ++i)
        row.insert(notes.rs.Fields(i).Name(), notes.rs.Fields(i).Value());
    return row;
}

void addSubCategory(const QString& name, const QString& category) {
    Table subs(QStringLiteral("SubCategory"));
    subs.rs.AddNew();
    subs.rs.Fields(QStringLiteral("Description")).setValue(name);
    subs.rs.Fields(QStringLiteral("Categ")).setValue(category);
    subs.rs.Update();
}

int idOfLink(const QString& link) {
    Table notes(QStringLiteral("Notes"));
    notes.rs.setFilter(QStringLiteral("Link='") + link + QStringLiteral("'"));
    return notes.rs.RecordCount() == 1 ? notes.rs.Fields(QStringLiteral("ID")).Value().toInt() : 0;
}

// The texts of the items a flyout shows, top to bottom.
QStringList itemTexts(FlyoutForm* f) {
    QStringList texts;
    for (int i : f->Label7.indexes())
        if (!f->Label7[i]->isHidden())
            texts.append(f->Label7[i]->text());
    return texts;
}

int shownCount(ControlArray<ClickLabel>& array) {
    int n = 0;
    for (int i : array.indexes())
        n += !array[i]->isHidden();
    return n;
}

QPoint centreOf(const QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

QImage imageOf(const QLabel* l) {
    return l->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// The picture of a shortcut without an icon: the flyout's notes picture on its grey.
QImage defaultPicture(FlyoutForm* f) {
    QPixmap picture(toPixels(300), toPixels(300));
    picture.fill(QColor(0xEB, 0xEB, 0xEB));
    QPainter p(&picture);
    p.drawPixmap(0, 0, f->ImageNotes->pixmap());
    p.end();
    return picture.toImage().convertToFormat(QImage::Format_RGB32);
}

// Turns the wheel over the widget under pos (in the flyout), as the pointer there would: the event
// goes to that widget and on to its parents until one takes it. 120 is one notch; up is positive.
void turnWheel(FlyoutForm* f, QPoint pos, int angle) {
    QWidget* under = f->childAt(pos);
    if (!under)
        under = f;
    const QPointF local = under->mapFrom(f, pos);
    QWheelEvent event(local, f->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &event);
}

// A point in the middle of the flyout's list, where the pointer would rest over an item.
QPoint overTheList(FlyoutForm* f) {
    return f->PictureMenuCont->geometry().center();
}

// Every item that reaches into the viewport shows as item i: its text (given by text) at 280 i, its
// icon 20 twips above; an empty answer when so, else what is wrong.
QString itemsInViewAreRight(FlyoutForm* f, ControlArray<ClickLabel>& icons,
                            const std::function<QString(int)>& text) {
    const double from = -f->listTop();
    const double to = from + heightTwips(f->PictureMenuCont);
    for (int i = 0; i < f->itemCount(); ++i) {
        const double top = 280.0 * i;
        if (top + 255 <= from || top - 20 >= to)
            continue;
        ClickLabel* label = f->Label7[i];
        ClickLabel* icon = icons[i];
        if (!label || label->isHidden() || !icon || icon->isHidden())
            return QStringLiteral("item %1 in view has no text or icon").arg(i);
        if (label->text() != text(i))
            return QStringLiteral("item %1 shows \"%2\", not \"%3\"").arg(i).arg(label->text(), text(i));
        if (topTwips(label) != top || topTwips(icon) != top - 20)
            return QStringLiteral("item %1 lies at %2").arg(i).arg(topTwips(label));
    }
    // And nothing else shows: elements beyond the view are hidden.
    for (int i : f->Label7.indexes()) {
        const double top = 280.0 * i;
        if (!f->Label7[i]->isHidden() && (top + 255 <= from - 280 || top - 20 >= to + 280))
            return QStringLiteral("item %1 shows far out of view").arg(i);
    }
    return {};
}

} // namespace

// The offscreen platform warns about every raise(); those lines hide real warnings.
void quietPlatformWarnings() {
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
                return;
            previous(type, context, message);
        });
}

class TestFlyouts : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> folder;
    QPoint pointerAt;
    QStringList opened;
    qint64 clock = 100000;
    QList<int> pauses;
    int pointerAsks = 0;

    Form4* launcher() {
        Form4* f = forms::get<Form4>();
        f->move(600, 200);
        f->show();
        return f;
    }

    // The arrow of Accounts (3), Links (4) or Shortcuts (5), with that item's "Show by SubCategory"
    // box as given; returns the first flyout.
    Form5* openFlyout(int arrow, bool bySubCategory = false) {
        Form4* l = launcher();
        if (arrow == 4)
            l->CheckLinksSubCat->setChecked(bySubCategory);
        if (arrow == 5)
            l->CheckShortcutsSubCat->setChecked(bySubCategory);
        QTest::mouseClick(l->PictureMenuArrow[arrow], Qt::LeftButton);
        Form5* f = forms::find<Form5>();
        if (f && !QTest::qWaitForWindowExposed(f))
            QTest::qFail("the flyout was not shown", __FILE__, __LINE__);
        return f;
    }

    // The accounts "Account 000", "Account 001", ... (digits wide) in place of every other, written
    // straight into the file in one statement: a record at a time would take seconds for a long list.
    void writeAccounts(int count, int digits) {
        const QString sql =
            QStringLiteral("DELETE FROM Notes WHERE Category='Accounts';"
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < ") +
            QString::number(count - 1) +
            QStringLiteral(") INSERT INTO Notes (Description, Category) SELECT printf('Account %0") +
            QString::number(digits) + QStringLiteral("d', i), 'Accounts' FROM n;");
        QCOMPARE(rawExec(folder->database(), Module1::DbPassword, sql), QString());
    }
    void replaceAccounts(int count) { writeAccounts(count, 3); }
    void manyAccounts(int count) { writeAccounts(count, 5); }
    static QString account(int i) { return QStringLiteral("Account %1").arg(i, 5, 10, QLatin1Char('0')); }

private Q_SLOTS:
    void initTestCase() { quietPlatformWarnings(); }
    void init() {
        folder = std::make_unique<ProgramFolder>();
        Module1::SelCategory.clear();
        Module1::SelSubCatCateg.clear();
        Module1::SelSubCategory.clear();
        Module1::Flyout1Loaded = false;
        Module1::Flyout2Loaded = false;
        Module1::FlyoutMoveTime = 0;
        Form1::SubCatListCateg.clear();
        // The pointer rests over the launcher, right of every flyout, unless a test moves it.
        pointerAt = QPoint(100000, 300);
        FlyoutForm::setPointerForTesting([this] {
            ++pointerAsks;
            return pointerAt;
        });
        FlyoutForm::setClockForTesting([this] { return clock; });
        pauses.clear();
        FlyoutForm::setPauseForTesting([this](int ms) { pauses << ms; });
        // What an entry's Go hands to the desktop.
        opened.clear();
        platform::shell::setOpenerForTesting([this](const QString& target) {
            opened << target;
            return true;
        });
    }
    void cleanup() {
        platform::shell::setOpenerForTesting({});
        folder.reset();
        FlyoutForm::setPointerForTesting({});
        FlyoutForm::setClockForTesting({});
        FlyoutForm::setPauseForTesting({});
    }

    void sizedToItems_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<bool>("downArrow");
        // Never shorter than the launcher (3495 twips); 25 items fit, 26 scroll.
        QTest::newRow("1 item") << 1 << 3495.0 << 255.0 << false;
        QTest::newRow("10 items") << 10 << 3495.0 << 2775.0 << false;
        QTest::newRow("11 items") << 11 << 3515.0 << 3055.0 << false;
        QTest::newRow("25 items") << 25 << 7435.0 << 6975.0 << false;
        QTest::newRow("26 items") << 26 << 7460.0 << 7000.0 << true;
        QTest::newRow("60 items") << 60 << 7460.0 << 7000.0 << true;
    }
    void sizedToItems() {
        QFETCH(int, items);
        QFETCH(double, window);
        QFETCH(double, viewport);
        QFETCH(bool, downArrow);
        const flyoutlayout::Size size = flyoutlayout::size(flyoutlayout::itemTop(items - 1),
                                                           flyoutlayout::ItemHeight, Form4::HeightTwips);
        QCOMPARE(size.windowHeight, window);
        QCOMPARE(size.containerHeight, viewport);
        QCOMPARE(size.downArrow, downArrow);

        replaceAccounts(items);
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QCOMPARE(f->itemCount(), items);
        // The items in view: up to 25 whole ones and the top of the 26th.
        QCOMPARE(itemTexts(f).size(), qMin(items, 26));
        QCOMPARE(f->windowHeightTwips(), window);
        QCOMPARE(topTwips(f->PictureMenuCont), 205.0);
        QCOMPARE(heightTwips(f->PictureMenuCont), viewport);
        QCOMPARE(heightTwips(f->PictureMenu), flyoutlayout::itemTop(items - 1) + 255);
        QCOMPARE(!f->PictureArrowDown->isHidden(), downArrow);
        QVERIFY(f->PictureArrowUp->isHidden());
        if (downArrow)
            QCOMPARE(topTwips(f->PictureArrowDown), 7305.0);
        // The strips reach below everything.
        QCOMPARE(heightTwips(f->ShapeForm5), window + 500);
        // Each item 280 twips below the one before, its icon 20 twips above its text; the last one
        // is there once the list is scrolled to its end.
        if (downArrow)
            QTest::mouseDClick(f->PictureArrowDown, Qt::LeftButton);
        QVERIFY(f->Label7[items - 1]);
        QCOMPARE(topTwips(f->Label7[items - 1]), 280.0 * (items - 1));
        QCOMPARE(topTwips(f->ImageAccounts[items - 1]), 280.0 * (items - 1) - 20);
        QCOMPARE(f->Label7[items - 1]->text(),
                 QStringLiteral("Account %1").arg(items - 1, 3, 10, QLatin1Char('0')));
        for (int i : f->Label7.indexes()) {
            if (f->Label7[i]->isHidden())
                continue;
            QCOMPARE(f->Label7[i]->accessibleName(), f->Label7[i]->text());
            QCOMPARE(f->ImageAccounts[i]->accessibleName(), QStringLiteral("View / Edit"));
        }
    }

    // Left of the launcher, its bottom 500 twips above the screen's or its top at the launcher's.
    void placedBesideTheLauncher_data() {
        QTest::addColumn<int>("items");
        QTest::newRow("as tall as the launcher") << 3;
        QTest::newRow("taller than the launcher") << 30;
    }
    void placedBesideTheLauncher() {
        QFETCH(int, items);
        replaceAccounts(items);
        Form5* f = openFlyout(3);
        QVERIFY(f && f->isVisible());
        Form4* l = forms::find<Form4>();
        QCOMPARE(f->frameGeometry().x(), toPixels(fromPixels(l->frameGeometry().x()) - 2730 - 30));
        const QRect area = f->screen()->availableGeometry();
        // Never shorter than the launcher, so its bottom goes 500 twips above the screen's, as the
        // launcher's does.
        QCOMPARE(f->frameGeometry().y(),
                 area.y() + toPixels(fromPixels(area.height()) - f->windowHeightTwips() - 500));
        QVERIFY(f->Timer1->isActive());
        QCOMPARE(f->Timer1->interval(), 1000);
        QVERIFY(Module1::Flyout1Loaded);
        QVERIFY(l->PictureMenuArrow[3]->isHidden());
        // The records window behind it stays hidden.
        QVERIFY(forms::named(QStringLiteral("Form1")) && !forms::named(QStringLiteral("Form1"))->isVisible());
        // The launcher hidden, as an item run from the flyout hides it, shows the arrow again next time.
        l->hide();
        l->show();
        QVERIFY(!l->PictureMenuArrow[3]->isHidden());
    }

    void scrollingByClicksAndDoubleClicks() {
        replaceAccounts(60); // a list of 16775 twips in a 7000-twip viewport: 9775 to move
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QCOMPARE(f->listReach(), 9775.0);
        const auto arrows = [f] {
            return QPair<bool, bool>(!f->PictureArrowUp->isHidden(), !f->PictureArrowDown->isHidden());
        };
        QCOMPARE(arrows(), qMakePair(false, true));
        QTest::mouseClick(f->PictureArrowDown, Qt::LeftButton);
        QCOMPARE(f->listTop(), -6700.0);
        QCOMPARE(arrows(), qMakePair(true, true));
        QTest::mouseClick(f->PictureArrowDown, Qt::LeftButton);
        QCOMPARE(f->listTop(), -9775.0); // the end, not beyond it
        QCOMPARE(arrows(), qMakePair(true, false));
        QTest::mouseClick(f->PictureArrowUp, Qt::LeftButton);
        QCOMPARE(f->listTop(), -3075.0);
        QCOMPARE(arrows(), qMakePair(true, true));
        QTest::mouseClick(f->PictureArrowUp, Qt::LeftButton);
        QCOMPARE(f->listTop(), 0.0); // the start: nothing more above
        QCOMPARE(arrows(), qMakePair(false, true));

        QTest::mouseDClick(f->PictureArrowDown, Qt::LeftButton);
        QCOMPARE(f->listTop(), -9775.0);
        QCOMPARE(arrows(), qMakePair(true, false));
        QTest::mouseDClick(f->PictureArrowUp, Qt::LeftButton);
        QCOMPARE(f->listTop(), 0.0);
        QCOMPARE(arrows(), qMakePair(false, true));
        // The last item scrolled into the viewport lies at its bottom edge.
        QTest::mouseDClick(f->PictureArrowDown, Qt::LeftButton);
        const QWidget* last = f->Label7[59];
        QVERIFY(qAbs(last->mapTo(f->PictureMenuCont, QPoint(0, last->height())).y() -
                     f->PictureMenuCont->height()) <= 1);
    }

    void restingOnAnArrowScrollsToTheEnd() {
        replaceAccounts(30); // 8375 twips of list: 1375 to move
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QCOMPARE(f->listReach(), 1375.0);
        pointerAt = centreOf(f->PictureArrowDown);
        QTest::mouseMove(f->PictureArrowDown);
        QCOMPARE(f->listTop(), -300.0);
        QVERIFY(!f->PictureArrowUp->isHidden());
        // The pointer rests there: 300 twips about every 100 ms, and never past the end.
        QTRY_VERIFY(f->PictureArrowDown->isHidden());
        QCOMPARE(f->listTop(), -1375.0);
        QTest::qWait(300);
        QCOMPARE(f->listTop(), -1375.0);

        pointerAt = centreOf(f->PictureArrowUp);
        QTest::mouseMove(f->PictureArrowUp);
        QCOMPARE(f->listTop(), -1075.0);
        QTRY_VERIFY(f->PictureArrowUp->isHidden());
        QCOMPARE(f->listTop(), 0.0);
        QVERIFY(!f->PictureArrowDown->isHidden());

        // Moved away, the pointer stops the scrolling.
        pointerAt = centreOf(f->PictureArrowDown);
        QTest::mouseMove(f->PictureArrowDown);
        pointerAt = QPoint(100000, 300);
        QTest::qWait(300);
        QCOMPARE(f->listTop(), -300.0);
    }

    // A long list builds only the items in view and gives the elements of those scrolled out of
    // sight to those scrolled into it; item i stays record i all the way to the end.
    void longListsShowTheItemsInView_data() {
        QTest::addColumn<int>("items");
        QTest::newRow("26") << 26;
        QTest::newRow("1,000") << 1000;
        QTest::newRow("10,000") << 10000;
    }
    void longListsShowTheItemsInView() {
        QFETCH(int, items);
        manyAccounts(items);
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QCOMPARE(f->itemCount(), items);
        QCOMPARE(f->windowHeightTwips(), 7460.0);
        QCOMPARE(heightTwips(f->PictureMenuCont), 7000.0);
        QCOMPARE(heightTwips(f->PictureMenu), 280.0 * (items - 1) + 255);
        QVERIFY(!f->PictureArrowDown->isHidden() && f->PictureArrowUp->isHidden());
        const auto text = [](int i) { return account(i); };
        QCOMPARE(itemsInViewAreRight(f, f->ImageAccounts, text), QString());
        QVERIFY(f->Label7.count() <= 27);

        // Page by page with the arrow, a notch of the wheel, then straight to the end.
        for (int page = 0; page < 3; ++page) {
            QTest::mouseClick(f->PictureArrowDown, Qt::LeftButton);
            QCOMPARE(itemsInViewAreRight(f, f->ImageAccounts, text), QString());
        }
        const double paged = f->listTop();
        turnWheel(f, overTheList(f), -120);
        QCOMPARE(f->listTop(), qMax(paged - 280, -f->listReach()));
        QCOMPARE(itemsInViewAreRight(f, f->ImageAccounts, text), QString());
        QTest::mouseDClick(f->PictureArrowDown, Qt::LeftButton);
        QCOMPARE(f->listTop(), -(280.0 * (items - 1) + 255 - 7000));
        QCOMPARE(itemsInViewAreRight(f, f->ImageAccounts, text), QString());
        QVERIFY(f->Label7.count() <= 28 && f->ImageAccounts.count() <= 28);
        ClickLabel* last = f->Label7[items - 1];
        QVERIFY(last && last->isVisibleTo(f));
        QCOMPARE(last->text(), account(items - 1));
        QVERIFY(qAbs(last->mapTo(f->PictureMenuCont, QPoint(0, last->height())).y() -
                     f->PictureMenuCont->height()) <= 1);

        // The last item's icon opens the last record; the one above it, by the keys, its own.
        QTest::mouseClick(f->ImageAccounts[items - 1], Qt::LeftButton);
        Form1* records = forms::find<Form1>();
        QVERIFY(records && records->isVisible());
        QCOMPARE(records->ComboDescription->currentIndex(), items - 1);
        QCOMPARE(records->ComboDescription->currentText(), account(items - 1));
        QCOMPARE(noteById(records->shownId()).value(QStringLiteral("Description")).toString(),
                 account(items - 1));
        // Back at the start, nothing of the end is left in view.
        QTest::mouseDClick(f->PictureArrowUp, Qt::LeftButton);
        QCOMPARE(f->listTop(), 0.0);
        QCOMPARE(itemsInViewAreRight(f, f->ImageAccounts, text), QString());
        QCOMPARE(f->Label7[0]->text(), account(0));
    }

    // Up and Down move the highlight and scroll it into view, never past either end.
    void keysMoveTheHighlightAndScroll() {
        manyAccounts(60); // 16775 twips of list in a 7000-twip viewport
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QTRY_COMPARE(QApplication::focusWidget(), f);
        const auto key = [](Qt::Key k, int times = 1) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(QApplication::focusWidget(), k);
        };
        key(Qt::Key_Up); // from nothing, the last item wholly in view
        QCOMPARE(f->highlighted(), 24);
        key(Qt::Key_Up, 30);
        QCOMPARE(f->highlighted(), 0);
        QCOMPARE(f->listTop(), 0.0);
        key(Qt::Key_Down, 24);
        QCOMPARE(f->highlighted(), 24);
        QCOMPARE(f->listTop(), 0.0); // the 25th item is still wholly in view
        key(Qt::Key_Down);
        QCOMPARE(f->highlighted(), 25);
        QCOMPARE(f->listTop(), -280.0 * 25 - 255 + 7000); // its bottom at the viewport's
        QVERIFY(!f->PictureArrowUp->isHidden() && !f->PictureArrowDown->isHidden());
        key(Qt::Key_Down, 100);
        QCOMPARE(f->highlighted(), 59);
        QCOMPARE(f->listTop(), -f->listReach());
        QVERIFY(f->PictureArrowDown->isHidden());
        ClickLabel* item = f->Label7[59];
        QCOMPARE(item->text(), account(59));
        QCOMPARE(item->palette().color(QPalette::WindowText), QColor(0x51, 0x51, 0x7D));
        QVERIFY(item->autoFillBackground());
        // Only one text shows highlighted, also after its elements were reused.
        int lit = 0;
        for (int i : f->Label7.indexes())
            lit += f->Label7[i]->autoFillBackground() && !f->Label7[i]->isHidden();
        QCOMPARE(lit, 1);
        key(Qt::Key_Up, 25);
        QCOMPARE(f->highlighted(), 34);
        QCOMPARE(f->listTop(), -280.0 * 34); // its top at the viewport's
        key(Qt::Key_Up, 100);
        QCOMPARE(f->highlighted(), 0);
        QCOMPARE(f->listTop(), 0.0);
        QVERIFY(f->PictureArrowUp->isHidden() && !f->PictureArrowDown->isHidden());

        // The wheel scrolls the list away from the highlight; the keys go on from where it is.
        turnWheel(f, overTheList(f), -120 * 10);
        QCOMPARE(f->listTop(), -2800.0);
        QVERIFY(!f->Label7[0] || f->Label7[0]->isHidden());
        key(Qt::Key_Down);
        QCOMPARE(f->highlighted(), 1);
        QCOMPARE(f->listTop(), -280.0);
        // With no highlight, Down takes the first item wholly in view, Up the last.
        QTest::mouseMove(f->PictureMenu, QPoint(toPixels(400), toPixels(2400)));
        QCOMPARE(f->highlighted(), -1);
        key(Qt::Key_Down);
        QCOMPARE(f->highlighted(), 1);
        QTest::mouseMove(f->PictureMenu, QPoint(toPixels(410), toPixels(3000)));
        QCOMPARE(f->highlighted(), -1);
        key(Qt::Key_Up);
        QCOMPARE(f->highlighted(), 25);
        QCOMPARE(f->listTop(), -280.0);

        // Enter runs the highlighted item, as a click on its text does: record 25 is shown and Go runs.
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbOK);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!forms::find<Form5>());
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown()[0].text, QStringLiteral("Enter or Paste a Link in the Link Box"));
        QCOMPARE(forms::find<Form1>()->ComboDescription->currentIndex(), 25);
        QCOMPARE(noteById(forms::find<Form1>()->shownId()).value(QStringLiteral("Description")).toString(),
                 account(25));
    }

    // One item per notch of the wheel, from wherever the pointer is over the flyout, never past an end.
    void wheelScrollsAnItemPerNotch_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<QList<int>>("turns"); // angles, 120 a notch, negative towards the end
        QTest::addColumn<double>("top");
        QTest::addColumn<bool>("upArrow");
        QTest::addColumn<bool>("downArrow");
        QTest::newRow("a notch down") << 60 << QList<int>{-120} << -280.0 << true << true;
        QTest::newRow("three notches at once") << 60 << QList<int>{-360} << -840.0 << true << true;
        QTest::newRow("down and back up") << 60 << QList<int>{-120, -120, 120} << -280.0 << true << true;
        QTest::newRow("up at the start") << 60 << QList<int>{120} << 0.0 << false << true;
        QTest::newRow("past the end") << 60 << QList<int>{-120 * 40} << -9775.0 << true << false;
        QTest::newRow("past the end and back") << 60 << QList<int>{-120 * 40, 120} << -9495.0 << true << true;
        QTest::newRow("a fine wheel adds up") << 60 << QList<int>{-40, -40, -30} << 0.0 << false << true;
        QTest::newRow("a fine wheel, a notch") << 60 << QList<int>{-40, -40, -40} << -280.0 << true << true;
        QTest::newRow("a list that fits") << 20 << QList<int>{-120 * 3} << 0.0 << false << false;
    }
    void wheelScrollsAnItemPerNotch() {
        QFETCH(int, items);
        QFETCH(QList<int>, turns);
        QFETCH(double, top);
        QFETCH(bool, upArrow);
        QFETCH(bool, downArrow);
        manyAccounts(items);
        Form5* f = openFlyout(3);
        QVERIFY(f);
        // Over an item's text, an icon, the list's background and the grey strip alike.
        const QList<QPoint> where{overTheList(f), f->ImageAccounts[0]->mapTo(f, QPoint(2, 2)),
                                  f->PictureMenuCont->mapTo(f, QPoint(toPixels(2600), toPixels(100))),
                                  QPoint(2, 2)};
        for (int k = 0; k < turns.size(); ++k)
            turnWheel(f, where[k % where.size()], turns[k]);
        QCOMPARE(f->listTop(), top);
        QCOMPARE(!f->PictureArrowUp->isHidden(), upArrow);
        QCOMPARE(!f->PictureArrowDown->isHidden(), downArrow);
        QCOMPARE(itemsInViewAreRight(f, f->ImageAccounts, [](int i) { return account(i); }), QString());
    }

    // Right opens the highlighted subcategory's second level, which takes the keys; Left or Esc
    // close it and give the keys back to the first level; Esc there closes the first.
    void keysOpenAndCloseTheSecondLevel_data() {
        QTest::addColumn<int>("closeKey");
        QTest::newRow("Left") << int(Qt::Key_Left);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void keysOpenAndCloseTheSecondLevel() {
        QFETCH(int, closeKey);
        Form5* first = openFlyout(4, true);
        QVERIFY(first);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Right); // nothing highlighted: nothing opens
        QVERIFY(!forms::find<Form6>());
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(first, Qt::Key_Down);
        QCOMPARE(first->highlighted(), 1);
        QCOMPARE(first->Label7[1]->text(), QStringLiteral("Radio Stations"));
        QVERIFY(first->Label7[1]->autoFillBackground());
        QTest::keyClick(first, Qt::Key_Left);   // the first level stays
        QTest::keyClick(first, Qt::Key_Return); // a subcategory's text is no entry
        QVERIFY(forms::find<Form5>() && first->isVisible() && !forms::find<Form6>());
        QTest::keyClick(first, Qt::Key_Up);
        QCOMPARE(first->highlighted(), 0);
        QTest::keyClick(first, Qt::Key_Right);
        Form6* second = forms::find<Form6>();
        QVERIFY(second && second->isVisible());
        QCOMPARE(Module1::SelSubCategory, QStringLiteral("News"));
        QCOMPARE(itemTexts(second), QStringList({QStringLiteral("BBC News"), QStringLiteral("Reuters")}));
        QVERIFY(first->PictureSubCatArrow[0]->isHidden());
        QTRY_COMPARE(QApplication::focusWidget(), second);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(closeKey));
        QVERIFY(!forms::find<Form6>());
        QVERIFY(!Module1::Flyout2Loaded && Module1::SelSubCategory.isEmpty());
        QVERIFY(first->isVisible() && forms::find<Form4>()->isVisible());
        QVERIFY(!first->PictureSubCatArrow[0]->isHidden());
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QCOMPARE(first->highlighted(), 0);

        // Again, then down to Reuters and Enter: both levels and the launcher go, Reuters opens.
        QTest::keyClick(first, Qt::Key_Right);
        second = forms::find<Form6>();
        QVERIFY(second);
        QTRY_COMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Down);
        QTest::keyClick(second, Qt::Key_Down);
        QCOMPARE(second->highlighted(), 1);
        QTest::keyClick(second, Qt::Key_Return);
        QVERIFY(!forms::find<Form5>() && !forms::find<Form6>());
        QVERIFY(!forms::find<Form4>()->isVisible());
        QCOMPARE(opened, QStringList{QStringLiteral("https://www.reuters.com/")});
    }

    // Esc on the first level closes it and leaves the launcher, which takes the keys back.
    void escClosesTheFirstLevel() {
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QTRY_COMPARE(QApplication::focusWidget(), f);
        QTest::keyClick(f, Qt::Key_Left); // the first level closes by Esc only
        QVERIFY(forms::find<Form5>());
        QTest::keyClick(f, Qt::Key_Escape);
        QVERIFY(!forms::find<Form5>());
        QVERIFY(!Module1::Flyout1Loaded && Module1::SelCategory.isEmpty());
        Form4* l = forms::find<Form4>();
        QVERIFY(l->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), l);
    }

    // The flyout closes once the pointer is left of it, and only then.
    void closesWhenThePointerIsLeftOfIt_data() {
        QTest::addColumn<QPoint>("offset"); // from the flyout's top left corner, in pixels
        QTest::addColumn<bool>("closes");
        QTest::newRow("over the launcher") << QPoint(300, 20) << false;
        QTest::newRow("on its left edge") << QPoint(0, 20) << false;
        QTest::newRow("above it") << QPoint(20, -40) << false;
        QTest::newRow("below it") << QPoint(20, 900) << false;
        QTest::newRow("left of it") << QPoint(-1, 20) << true;
        QTest::newRow("far left, above") << QPoint(-300, -200) << true;
    }
    void closesWhenThePointerIsLeftOfIt() {
        QFETCH(QPoint, offset);
        QFETCH(bool, closes);
        Form5* f = openFlyout(3);
        QVERIFY(f);
        Form4* l = forms::find<Form4>();
        pointerAt = f->frameGeometry().topLeft() + offset;
        f->Timer1_Timer();
        QCOMPARE(Module1::CursorPos, pointerAt);
        QCOMPARE(forms::find<Form5>() == nullptr, closes);
        QCOMPARE(l->isVisible(), !closes);
        QCOMPARE(Module1::Flyout1Loaded, !closes);
        QCOMPARE(Module1::SelCategory.isEmpty(), closes);
    }

    // With the second level open, the first waits and the second closes both.
    void secondLevelClosesBoth() {
        Form5* first = openFlyout(4, true);
        QVERIFY(first);
        clock += 1000;
        QTest::mouseClick(first->PictureSubCatArrow[0], Qt::LeftButton);
        Form6* second = forms::find<Form6>();
        QVERIFY(second && second->isVisible());
        QVERIFY(second->Timer1->isActive());
        // Between the two levels: left of the first, over the second.
        pointerAt = QPoint(first->frameGeometry().left() - 5, first->y() + 20);
        first->Timer1_Timer();
        second->Timer1_Timer();
        QVERIFY(forms::find<Form5>() && forms::find<Form6>());
        pointerAt = QPoint(second->frameGeometry().left() - 1, second->y() + 20);
        first->Timer1_Timer();
        QVERIFY(forms::find<Form5>());
        second->Timer1_Timer();
        QVERIFY(!forms::find<Form5>() && !forms::find<Form6>());
        QVERIFY(!Module1::Flyout1Loaded && !Module1::Flyout2Loaded);
        QVERIFY(Module1::SelSubCategory.isEmpty() && Module1::SelSubCatCateg.isEmpty());
        QVERIFY(!forms::find<Form4>()->isVisible());
    }

    // Opened by a key, the second level stays wherever the pointer rests; once the pointer moves, the
    // mouse's rule holds again.
    void secondLevelOpenedByKeyWaitsForThePointer() {
        Form5* first = openFlyout(4, true);
        QVERIFY(first);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        pointerAt = QPoint(first->frameGeometry().left() - 600, first->y() + 20);
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(first, Qt::Key_Right);
        Form6* second = forms::find<Form6>();
        QVERIFY(second && second->isVisible());
        QVERIFY(pointerAt.x() < second->frameGeometry().left());
        first->Timer1_Timer();
        second->Timer1_Timer();
        QVERIFY(forms::find<Form5>() && forms::find<Form6>());
        QVERIFY(forms::find<Form4>()->isVisible());
        pointerAt += QPoint(0, 1);
        second->Timer1_Timer();
        QVERIFY(!forms::find<Form5>() && !forms::find<Form6>());
    }

    // A click on a subcategory's arrow right after the pointer moved over the list is no click.
    void arrowIgnoredRightAfterAMove() {
        Form5* f = openFlyout(4, true);
        QVERIFY(f);
        QTest::mouseMove(f->PictureMenu, QPoint(toPixels(400), toPixels(100)));
        QCOMPARE(Module1::FlyoutMoveTime, clock);
        clock += 200;
        QTest::mouseClick(f->PictureSubCatArrow[0], Qt::LeftButton);
        QVERIFY(!forms::find<Form6>());
        QVERIFY(!f->PictureSubCatArrow[0]->isHidden());
        clock += 1;
        QTest::mouseClick(f->PictureSubCatArrow[0], Qt::LeftButton);
        QVERIFY(forms::find<Form6>());
        QVERIFY(f->PictureSubCatArrow[0]->isHidden());
        QVERIFY(!f->PictureSubCatArrow[1]->isHidden());
    }

    // The template's links by subcategory: "News" opens its links left of the first level.
    void secondLevel() {
        Form5* first = openFlyout(4, true);
        QVERIFY(first);
        QCOMPARE(itemTexts(first).first(), QStringLiteral("News"));
        QTest::mouseClick(first->PictureSubCatArrow[0], Qt::LeftButton);
        Form6* second = forms::find<Form6>();
        QVERIFY(second && second->isVisible());
        QCOMPARE(Module1::SelSubCategory, QStringLiteral("News"));
        QVERIFY(Module1::SelCategory.isEmpty());
        QCOMPARE(itemTexts(second), QStringList({QStringLiteral("BBC News"), QStringLiteral("Reuters")}));
        QCOMPARE(shownCount(second->ImageLinks), 2);
        QCOMPARE(shownCount(second->PictureSubCatArrow), 0);
        QCOMPARE(second->windowHeightTwips(), Form4::HeightTwips);
        QCOMPARE(second->frameGeometry().x(), toPixels(fromPixels(first->frameGeometry().x()) - 2730 - 30));
        const QRect area = second->screen()->availableGeometry();
        QCOMPARE(second->y(), area.y() + toPixels(fromPixels(area.height()) - Form4::HeightTwips - 500));
        // The first level still lists the subcategories; the opened one has no arrow.
        QCOMPARE(itemTexts(first).size(), 6);
        QVERIFY(first->PictureSubCatArrow[0]->isHidden());
        // Back over the second level, every arrow shows again.
        QTest::mouseMove(second->Label7[1]);
        QVERIFY(!first->PictureSubCatArrow[0]->isHidden());

        // The text runs the entry: both levels and the launcher go, the records window shows Reuters.
        QTest::mouseClick(second->Label7[1], Qt::LeftButton);
        QVERIFY(!forms::find<Form5>() && !forms::find<Form6>());
        QVERIFY(!forms::find<Form4>()->isVisible());
        QVERIFY(Module1::SelSubCategory.isEmpty());
        Form1* records = forms::find<Form1>();
        QVERIFY(records && !records->isVisible());
        QCOMPARE(records->shownId(), idOfLink(QStringLiteral("https://www.reuters.com/")));
        QCOMPARE(records->TextLink->text(), QStringLiteral("https://www.reuters.com/"));
        QCOMPARE(opened, QStringList{QStringLiteral("https://www.reuters.com/")});
    }

    // The tray icon clicked again while a second-level item runs (its pause holds the clicks until it
    // ends): the launcher it brings up stays on the screen.
    void launcherCalledBackWhileAnItemRuns() {
        Form5* first = openFlyout(4, true);
        QVERIFY(first);
        clock += 1000;
        QTest::mouseClick(first->PictureSubCatArrow[0], Qt::LeftButton);
        Form6* second = forms::find<Form6>();
        QVERIFY(second && second->isVisible());
        FlyoutForm::setPauseForTesting([this](int ms) {
            pauses << ms;
            if (Form4* l = launcher())
                l->show();
        });
        QTest::mouseClick(second->Label7[0], Qt::LeftButton);
        QCOMPARE(opened, QStringList{QStringLiteral("https://www.bbc.com/news")});
        QVERIFY(!forms::find<Form5>() && !forms::find<Form6>());
        QVERIFY(forms::find<Form4>()->isVisible());
    }

    // A subcategory whose name is longer than its item's text opens with its own records.
    void longSubCategoryName() {
        const QString name = QStringLiteral("Aaa Newspapers And Magazines");
        addSubCategory(name, Links);
        const int id =
            addNote(QStringLiteral("Daily Paper"), Links, name, QStringLiteral("https://paper.example/"));
        Form5* first = openFlyout(4, true);
        QVERIFY(first);
        QCOMPARE(first->Label7[0]->text(), name.left(25));
        clock += 1000;
        QTest::mouseClick(first->PictureSubCatArrow[0], Qt::LeftButton);
        Form6* second = forms::find<Form6>();
        QVERIFY(second);
        QCOMPARE(itemTexts(second), QStringList{QStringLiteral("Daily Paper")});
        QVERIFY(second->PicLogo->isHidden());
        QTest::mouseClick(second->ImageLinks[0], Qt::LeftButton);
        QCOMPARE(forms::find<Form1>()->shownId(), id);
    }

    // The template holds two links named "Orvane Labs": each item opens its own record.
    void equalDescriptionsOpenTheirOwnRecord_data() {
        QTest::addColumn<QString>("by");
        QTest::addColumn<int>("which"); // 0 the first "Orvane Labs", 1 the second
        QTest::newRow("text, first") << "text" << 0;
        QTest::newRow("text, second") << "text" << 1;
        QTest::newRow("icon, first") << "icon" << 0;
        QTest::newRow("icon, second") << "icon" << 1;
        QTest::newRow("Enter, first") << "Enter" << 0;
        QTest::newRow("Enter, second") << "Enter" << 1;
    }
    void equalDescriptionsOpenTheirOwnRecord() {
        QFETCH(QString, by);
        QFETCH(int, which);
        const QString links[] = {QStringLiteral("https://www.orvanelabs.example/"),
                                 QStringLiteral("https://www.orvanelabs.example/downloads")};
        Form5* f = openFlyout(4, false);
        QVERIFY(f);
        const QStringList texts = itemTexts(f);
        const int item = int(texts.indexOf(QStringLiteral("Orvane Labs"))) + which;
        QCOMPARE(texts.value(item), QStringLiteral("Orvane Labs"));
        if (by == QLatin1String("icon")) {
            QTest::mouseClick(f->ImageLinks[item], Qt::LeftButton);
            Form1* records = forms::find<Form1>();
            QVERIFY(records && records->isVisible());
            QCOMPARE(records->ComboDescription->currentIndex(), item);
            // The flyout and the launcher stay until the pointer leaves them.
            QVERIFY(forms::find<Form5>() && f->isVisible());
        } else {
            if (by == QLatin1String("Enter")) {
                // The flyout took the keys when it opened: Down to the item, Enter runs it.
                QTRY_COMPARE(QApplication::focusWidget(), f);
                for (int i = 0; i <= item; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                QCOMPARE(f->highlighted(), item);
                QCOMPARE(f->Label7[item]->palette().color(QPalette::WindowText), QColor(0x51, 0x51, 0x7D));
                QVERIFY(f->Label7[item]->autoFillBackground());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QTest::mouseClick(f->Label7[item], Qt::LeftButton);
            }
            QVERIFY(!forms::find<Form5>());
            QVERIFY(!forms::find<Form4>()->isVisible());
            QVERIFY(Module1::SelCategory.isEmpty());
            QCOMPARE(opened, QStringList{links[which]});
        }
        Form1* records = forms::find<Form1>();
        QCOMPARE(records->shownId(), idOfLink(links[which]));
        QCOMPARE(records->TextLink->text(), links[which]);
    }

    // A description longer than the 25 characters an item shows still opens its record.
    void longDescription() {
        const QString description = QStringLiteral("Abcdefghijklmnopqrstuvwxyz");
        const int id = addNote(description, Accounts);
        Form5* f = openFlyout(3);
        QVERIFY(f);
        const int item = int(itemTexts(f).indexOf(description.left(25)));
        QVERIFY(item >= 0);
        QCOMPARE(f->Label7[item]->accessibleName(), description.left(25));
        QTest::mouseClick(f->ImageAccounts[item], Qt::LeftButton);
        Form1* records = forms::find<Form1>();
        QCOMPARE(records->shownId(), id);
        QCOMPARE(records->ComboDescription->currentText(), description);
    }

    void subCategoriesAndLogos_data() {
        QTest::addColumn<int>("arrow");
        QTest::addColumn<bool>("bySubCategory");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("subCategories");
        QTest::addColumn<bool>("logo");
        const QStringList linkSubs = {"News",        "Radio Stations", "Religion", "Software Download",
                                      "TV Stations", "Weather"};
        QTest::newRow("links by subcategory") << 4 << true << "" << linkSubs << true << false;
        QTest::newRow("shortcuts by subcategory")
            << 5 << true << ""
            << QStringList{"Applications", "Files", "Folders", "System", "Windows Applications"} << true
            << false;
        QTest::newRow("links by subcategory, none of links")
            << 4 << true << "no link subcategories" << QStringList() << true << true;
        QTest::newRow("links by subcategory, only one")
            << 4 << true << "one link subcategory" << QStringList{"News"} << true << false;
        QTest::newRow("links by subcategory, no records at all")
            << 4 << true << "no records" << linkSubs << true << false;
        QTest::newRow("links listed, none of links' subcategories")
            << 4 << false << "no link subcategories"
            << QStringList{"AccuWeather",          "BBC News",    "BBC World Service", "Euronews Live",
                           "France 24 Live",       "Orvane Labs", "Orvane Labs",       "Reuters",
                           "Varnholt Apparitions", "Weather.com"}
            << false << false;
        QTest::newRow("no accounts") << 3 << false << "no records" << QStringList() << false << true;
    }
    void subCategoriesAndLogos() {
        QFETCH(int, arrow);
        QFETCH(bool, bySubCategory);
        QFETCH(QString, setUp);
        QFETCH(QStringList, items);
        QFETCH(bool, subCategories);
        QFETCH(bool, logo);
        if (setUp == QLatin1String("no link subcategories"))
            deleteRows(QStringLiteral("SubCategory"), QStringLiteral("Categ='Links'"));
        if (setUp == QLatin1String("one link subcategory")) {
            deleteRows(QStringLiteral("SubCategory"), QStringLiteral("Categ='Links'"));
            addSubCategory(QStringLiteral("News"), Links);
        }
        if (setUp == QLatin1String("no records"))
            deleteRows(QStringLiteral("Notes"), {});
        Form5* f = openFlyout(arrow, bySubCategory);
        QVERIFY(f && f->isVisible());
        QCOMPARE(itemTexts(f), items);
        QCOMPARE(f->listsSubCategories(), subCategories);
        QCOMPARE(!f->PicLogo->isHidden(), logo);
        const int icons = shownCount(f->ImageLinkCateg) + shownCount(f->ImageSCCateg);
        QCOMPARE(icons, subCategories ? int(items.size()) : 0);
        QCOMPARE(shownCount(f->PictureSubCatArrow), subCategories ? int(items.size()) : 0);
        if (items.isEmpty())
            QCOMPARE(f->windowHeightTwips(), flyoutlayout::StartHeight); // never sized
        if (subCategories && !items.isEmpty()) {
            QCOMPARE(topTwips(f->PictureSubCatArrow[0]), 0.0 + 40);
            QCOMPARE(f->PictureSubCatArrow[0]->accessibleName(), items[0] + QStringLiteral(" list"));
            // A subcategory's text is no entry: a click on it leaves the flyout open.
            QTest::mouseClick(f->Label7[0], Qt::LeftButton);
            QVERIFY(forms::find<Form5>() && f->isVisible());
            QVERIFY(!forms::find<Form6>());
        }
    }

    // Shortcut items show the icon of their target at half size, or the notes picture.
    void shortcutIcons() {
        QTemporaryDir folderTarget;
        const QString program = QStandardPaths::findExecutable(QStringLiteral("sh"));
        QVERIFY(!program.isEmpty());
        deleteRows(QStringLiteral("Notes"), QStringLiteral("Category='Shortcuts'"));
        addNote(QStringLiteral("A program"), Shortcuts, {}, program);
        addNote(QStringLiteral("B bare program name"), Shortcuts, {}, QStringLiteral("sh"));
        addNote(QStringLiteral("C folder"), Shortcuts, {}, folderTarget.path());
        addNote(QStringLiteral("D missing"), Shortcuts, {}, folderTarget.filePath(QStringLiteral("gone")));
        addNote(QStringLiteral("E empty link"), Shortcuts);
        Form5* f = openFlyout(5, false);
        QVERIFY(f);
        QCOMPARE(itemTexts(f).size(), 5);
        const QColor grey(0xEB, 0xEB, 0xEB);
        QFileIconProvider provider;
        const QImage programIcon = Form1::halfSizeIcon(provider.icon(QFileInfo(program)), grey)
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32);
        const QImage folderIcon = Form1::halfSizeIcon(provider.icon(QFileInfo(folderTarget.path())), grey)
                                      .toImage()
                                      .convertToFormat(QImage::Format_RGB32);
        QVERIFY(programIcon != folderIcon);
        QCOMPARE(imageOf(f->ImageShortcuts[0]).size(), QSize(toPixels(300), toPixels(300)));
        QCOMPARE(imageOf(f->ImageShortcuts[0]), programIcon);
        QCOMPARE(imageOf(f->ImageShortcuts[1]),
                 Form1::halfSizeIcon(platform::shell::fileIcon(QStringLiteral("sh"), provider), grey)
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32));
        QVERIFY(imageOf(f->ImageShortcuts[1]) != defaultPicture(f));
        QCOMPARE(imageOf(f->ImageShortcuts[2]), folderIcon);
        QCOMPARE(imageOf(f->ImageShortcuts[3]), defaultPicture(f));
        QCOMPARE(imageOf(f->ImageShortcuts[4]), defaultPicture(f));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(f->ImageShortcuts[i]->accessibleName(), QStringLiteral("View / Edit"));

        // In the records window, on its own grey; a missing target shows the notes picture, an
        // empty link nothing. A click on the icon copies the link, an empty one empties the clipboard.
        QTest::mouseClick(f->ImageShortcuts[0], Qt::LeftButton);
        Form1* records = forms::find<Form1>();
        QVERIFY(records->isVisible());
        const QColor windowGrey = records->Pic->palette().color(QPalette::Window);
        QCOMPARE(imageOf(records->ImageIcon),
                 Form1::halfSizeIcon(provider.icon(QFileInfo(program)), windowGrey)
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32));
        QTest::mouseClick(records->ImageIcon, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), program);
        QTest::mouseClick(f->ImageShortcuts[2], Qt::LeftButton);
        QCOMPARE(imageOf(records->ImageIcon),
                 Form1::halfSizeIcon(provider.icon(QFileInfo(folderTarget.path())), windowGrey)
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32));
        QTest::mouseClick(f->ImageShortcuts[3], Qt::LeftButton);
        QCOMPARE(imageOf(records->ImageIcon), imageOf(records->ImageNotes));
        QTest::mouseClick(f->ImageShortcuts[4], Qt::LeftButton);
        QVERIFY(records->ImageIcon->pixmap().isNull());
        QTest::mouseClick(records->ImageIcon, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // In a long list each item in view shows its own record's icon, also on an element that showed
    // another item's before the list scrolled.
    void shortcutIconsFollowTheirItems() {
        QTemporaryDir folderTarget;
        const QString program = QStandardPaths::findExecutable(QStringLiteral("sh"));
        QVERIFY(!program.isEmpty());
        const QString missing = folderTarget.filePath(QStringLiteral("gone"));
        const QString sql = QStringLiteral("DELETE FROM Notes WHERE Category='Shortcuts';"
                                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                                           "WHERE i < 89) INSERT INTO Notes (Description, Category, Link) "
                                           "SELECT printf('Shortcut %05d', i), 'Shortcuts', CASE i % 3 "
                                           "WHEN 0 THEN '") +
                            program + QStringLiteral("' WHEN 1 THEN '") + folderTarget.path() +
                            QStringLiteral("' ELSE '") + missing + QStringLiteral("' END FROM n;");
        QCOMPARE(rawExec(folder->database(), Module1::DbPassword, sql), QString());
        Form5* f = openFlyout(5, false);
        QVERIFY(f);
        QCOMPARE(f->itemCount(), 90);
        const QColor grey(0xEB, 0xEB, 0xEB);
        QFileIconProvider provider;
        const QImage pictures[] = {Form1::halfSizeIcon(provider.icon(QFileInfo(program)), grey)
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32),
                                   Form1::halfSizeIcon(provider.icon(QFileInfo(folderTarget.path())), grey)
                                       .toImage()
                                       .convertToFormat(QImage::Format_RGB32),
                                   defaultPicture(f)};
        const auto iconsRight = [&] {
            for (int i : f->ImageShortcuts.indexes()) {
                if (f->ImageShortcuts[i]->isHidden())
                    continue;
                if (imageOf(f->ImageShortcuts[i]) != pictures[i % 3])
                    return QStringLiteral("item %1 shows another picture").arg(i);
            }
            return QString();
        };
        const auto text = [](int i) { return QStringLiteral("Shortcut %1").arg(i, 5, 10, QLatin1Char('0')); };
        QCOMPARE(iconsRight(), QString());
        QVERIFY(f->ImageShortcuts.count() <= 27);
        for (int step = 0; step < 4; ++step) {
            turnWheel(f, overTheList(f), -120);
            QCOMPARE(itemsInViewAreRight(f, f->ImageShortcuts, text), QString());
            QCOMPARE(iconsRight(), QString());
        }
        QTest::mouseClick(f->PictureArrowDown, Qt::LeftButton);
        QCOMPARE(itemsInViewAreRight(f, f->ImageShortcuts, text), QString());
        QCOMPARE(iconsRight(), QString());
        QTest::mouseDClick(f->PictureArrowDown, Qt::LeftButton);
        QCOMPARE(itemsInViewAreRight(f, f->ImageShortcuts, text), QString());
        QCOMPARE(iconsRight(), QString());
        QVERIFY(f->ImageShortcuts.count() <= 28);
    }

    void highlight() {
        Form5* f = openFlyout(3);
        QVERIFY(f);
        ClickLabel* text = f->Label7[1];
        QTest::mouseMove(text);
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(0x51, 0x51, 0x7D));
        QVERIFY(text->autoFillBackground());
        QCOMPARE(text->palette().color(QPalette::Window), QColor(0xEB, 0xEB, 0xEB));
        QTest::mouseMove(f->Label7[0]);
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
        QVERIFY(!text->autoFillBackground());
        QTest::mouseMove(f->ImageAccounts[1]);
        QCOMPARE(f->ImageAccounts[1]->frameShape(), QFrame::Box);
        QVERIFY(!f->Label7[0]->autoFillBackground());
        QTest::mouseMove(f->ImageAccounts[0]);
        QCOMPARE(f->ImageAccounts[1]->frameShape(), QFrame::NoFrame);
        QCOMPARE(f->ImageAccounts[0]->frameShape(), QFrame::Box);
        QTest::mouseMove(f->Label7[0]);
        QCOMPARE(f->ImageAccounts[0]->frameShape(), QFrame::NoFrame);
        QTest::mouseMove(f->PictureMenu, QPoint(toPixels(400), toPixels(100)));
        QCOMPARE(f->Label7[0]->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
        QVERIFY(!f->Label7[0]->autoFillBackground());
    }

    // Added in the records window opened from a flyout item, a record takes the flyout's category,
    // gets its entry and its item in the flyout still open.
    void newRecordUnderTheFlyoutsCategory() {
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QCOMPARE(itemTexts(f), QStringList({QStringLiteral("Gmail"), QStringLiteral("Yahoo Mail")}));
        QTest::mouseClick(f->ImageAccounts[0], Qt::LeftButton);
        Form1* records = forms::find<Form1>();
        QVERIFY(records->isVisible());
        ScopedDialogAnswers answers;
        answers.setNextModal(QStringLiteral("Form11"), [](QWidget* w) {
            auto* dialog = qobject_cast<Form11*>(w);
            QVERIFY(dialog);
            QTest::keyClicks(dialog->TextInput, QStringLiteral("Hotmail"));
            QTest::keyClick(dialog->TextInput, Qt::Key_Return);
        });
        QTest::mouseClick(records->ImageAcctsEdit[0], Qt::LeftButton);
        QVERIFY(records->shownId() != 0);
        QCOMPARE(noteById(records->shownId()).value(QStringLiteral("Category")).toString(), Accounts);
        QCOMPARE(records->ComboDescription->currentText(), QStringLiteral("Hotmail"));
        QCOMPARE(records->ComboDescription->currentIndex(), 1);
        QCOMPARE(records->ComboCategory->currentText(), Accounts);
        QVERIFY(records->TextUserID->isEnabled());
        QCOMPARE(records->LabelButtom->text(), QStringLiteral("Record 2 / 3"));
        QCOMPARE(itemTexts(f), QStringList({QStringLiteral("Gmail"), QStringLiteral("Hotmail"),
                                            QStringLiteral("Yahoo Mail")}));
        // The new item opens the new record.
        const int id = records->shownId();
        QTest::mouseClick(f->ImageAccounts[0], Qt::LeftButton);
        QTest::mouseClick(f->ImageAccounts[1], Qt::LeftButton);
        QCOMPARE(records->shownId(), id);
    }

    // Go from an Accounts item says what the record lacks, in a box that stands alone (the flyout and
    // the launcher hid themselves). The flyout's close timer ticks while the item runs with the
    // pointer gone left of it: the flyout outlives its handler and goes only once the item has run.
    void goMessagesFromTheFlyout_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("message");
        QTest::newRow("no link") << ""
                                 << "pw"
                                 << "Enter or Paste a Link in the Link Box";
        QTest::newRow("no password") << "https://bank.example/"
                                     << ""
                                     << "Enter or Paste User Login values";
    }
    void goMessagesFromTheFlyout() {
        QFETCH(QString, link);
        QFETCH(QString, pwd);
        QFETCH(QString, message);
        deleteRows(QStringLiteral("Notes"), QStringLiteral("Category='Accounts'"));
        const int id = addNote(QStringLiteral("Aaa Bank"), Accounts, {}, link);
        {
            Table notes(QStringLiteral("Notes"));
            notes.rs.setFilter(QStringLiteral("ID=") + QString::number(id));
            notes.rs.Fields(QStringLiteral("UserID")).setValue(QStringLiteral("me"));
            if (!pwd.isEmpty())
                notes.rs.Fields(QStringLiteral("Pwd")).setValue(pwd);
            notes.rs.Update();
        }
        Form5* f = openFlyout(3);
        QVERIFY(f);
        QCOMPARE(itemTexts(f), QStringList{QStringLiteral("Aaa Bank")});
        ScopedDialogAnswers answers;
        answers.setNextAnswer(vbOK);
        qsizetype shownWhenGone = -1;
        connect(f, &QObject::destroyed, this, [&] { shownWhenGone = answers.shown().size(); });
        f->Timer1->setInterval(0);
        pointerAt = QPoint(f->frameGeometry().left() - 50, 300);
        const int asksBefore = pointerAsks;
        QTest::mouseClick(f->Label7[0], Qt::LeftButton);
        // The close timer rested while the item ran; the item's pause came after the Go.
        QCOMPARE(pointerAsks, asksBefore);
        QCOMPARE(pauses, QList<int>{500});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown()[0].text, message);
        QCOMPARE(answers.shown()[0].owner, QString());
        QCOMPARE(shownWhenGone, 1);
        QVERIFY(!forms::find<Form5>());
        QCOMPARE(forms::find<Form1>()->shownId(), id);
    }

    // Descriptions are shown as they stand, never read as markup: no bold, no picture loaded.
    void descriptionsShownAsPlainText_data() {
        QTest::addColumn<QString>("description");
        QTest::newRow("bold") << "<b>Bold</b> Bank";
        QTest::newRow("picture") << "<img src=\"/tmp/p.png\">Pic"; // within the 25 characters shown
    }
    void descriptionsShownAsPlainText() {
        QFETCH(QString, description);
        deleteRows(QStringLiteral("Notes"), QStringLiteral("Category='Accounts'"));
        addNote(description, Accounts);
        Form5* f = openFlyout(3);
        QVERIFY(f);
        const QStringList texts = itemTexts(f);
        QCOMPARE(texts, QStringList{description.left(25)});
        ClickLabel* item = f->Label7[0];
        // The item looks exactly like a label that shows the same characters as plain text.
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(item->font());
        plain.setPalette(item->palette());
        plain.setAutoFillBackground(item->autoFillBackground());
        plain.setAlignment(item->alignment());
        plain.setText(item->text());
        plain.resize(item->size());
        QCOMPARE(item->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 plain.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // The launcher's other arrow, or its close box, takes the flyouts away.
    void launcherClosesTheFlyouts() {
        Form5* first = openFlyout(4, true);
        QVERIFY(first);
        clock += 1000;
        QTest::mouseClick(first->PictureSubCatArrow[0], Qt::LeftButton);
        QVERIFY(forms::find<Form6>());
        Form5* accounts = openFlyout(3);
        QVERIFY(accounts && accounts != first);
        QVERIFY(!forms::find<Form6>());
        QCOMPARE(Module1::SelCategory, Accounts);
        QVERIFY(Module1::SelSubCategory.isEmpty() && Module1::SelSubCatCateg.isEmpty());
        QVERIFY(!forms::find<Form4>()->unloadForm(Form::vbFormControlMenu));
        QVERIFY(!forms::find<Form5>());
        QVERIFY(!Module1::Flyout1Loaded);
    }
};

QTEST_MAIN(TestFlyouts)
#include "tst_flyouts.moc"
