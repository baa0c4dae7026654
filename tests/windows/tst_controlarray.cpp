/*
 * Checks ControlArray, which turns one existing widget into element 0 of a set indexed by int.
 * load(i) creates element i as a hidden copy of element 0 as it is at that moment, taking its
 * geometry, look, text, pixmap or checked state, and names it "Name(i)". A signal connected
 * through the array reaches elements loaded before and after the connection, with the element's
 * index passed first. unload and move change which indexes exist but refuse to touch element 0 or
 * indexes that aren't loaded. Geometry is given in twips at a fixed 15 per pixel.
 */
#include "platform/Twips.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/ControlArray.h"
#include "windows/common/TwipsGeometry.h"

#include <QCheckBox>
#include <QPainter>
#include <QtTest>
#include <memory>

namespace {

// A red square on white, so the pixmap comparison has real content to match.
QPixmap icon() {
    QPixmap p(16, 16);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.fillRect(4, 4, 8, 8, QColor(200, 40, 40));
    return p;
}

// Element 0 set up the way a window's constructor does, with the settings copies must keep.
void setUpFirst(QWidget* w) {
    // At 15 twips per pixel, the left of 660 twips is 44 pixels. checkSameSettings reads the twips
    // back unchanged.
    setGeometryTwips(w, 660, 280, 1845, 255);
    w->setToolTip(QStringLiteral("Go"));
    w->setAccessibleName(QStringLiteral("Go"));
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    w->setPalette(pal);
    w->setFont(QFont(QStringLiteral("Arial"), 9));
    w->setCursor(Qt::PointingHandCursor);
    // Disabled so that the copy is seen to carry enabled=false too, not the default.
    w->setEnabled(false);
}

void checkSameSettings(const QWidget* first, const QWidget* copy) {
    QCOMPARE(copy->parentWidget(), first->parentWidget());
    QCOMPARE(copy->geometry(), first->geometry());
    QCOMPARE(geometryTwips(copy), QRectF(660, 280, 1845, 255));
    QCOMPARE(copy->toolTip(), QStringLiteral("Go"));
    QCOMPARE(copy->accessibleName(), QStringLiteral("Go"));
    QCOMPARE(copy->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
    QCOMPARE(copy->font(), first->font());
    QCOMPARE(copy->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(copy->isEnabled(), false);
    // Copies start hidden whatever element 0's state.
    QVERIFY(copy->isHidden());
}

} // namespace

class TestControlArray : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;

private Q_SLOTS:
    void init() {
        // Fixes the twips conversion for each test. cleanup passes 0 so no other test keeps the
        // 15.
        platform::twips::setPerPixelForTesting(15);
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }
    void cleanup() {
        window.reset();
        platform::twips::setPerPixelForTesting(0);
    }

    void copyKeepsSettings_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("caption label") << "label";
        QTest::newRow("picture label") << "picture";
        QTest::newRow("check box") << "check";
    }
    void copyKeepsSettings() {
        QFETCH(QString, kind);
        if (kind == QLatin1String("label")) {
            auto* first = new ClickLabel(window.get());
            first->setText(QStringLiteral("Accounts"));
            first->setAlignment(Qt::AlignRight);
            setUpFirst(first);
            ControlArray<ClickLabel> Label7(QStringLiteral("Label7"), first);
            ClickLabel* copy = Label7.load(3);
            QVERIFY(copy);
            checkSameSettings(first, copy);
            // The index in brackets is part of the copy's object name.
            QCOMPARE(copy->objectName(), QStringLiteral("Label7(3)"));
            QCOMPARE(copy->text(), QStringLiteral("Accounts"));
            QCOMPARE(copy->alignment(), Qt::AlignRight);
            window->show();
            // Showing the window shows element 0 but not the copy, since the copy was created
            // hidden.
            QVERIFY(first->isVisible()); // element 0 is untouched
            QVERIFY(!copy->isVisible());
        } else if (kind == QLatin1String("picture")) {
            auto* first = new ClickLabel(window.get());
            first->setPixmap(icon());
            setUpFirst(first);
            ControlArray<ClickLabel> Image2(QStringLiteral("Image2"), first);
            ClickLabel* copy = Image2.load(1);
            checkSameSettings(first, copy);
            QCOMPARE(copy->objectName(), QStringLiteral("Image2(1)"));
            QVERIFY(copy->text().isEmpty());
            // Images are compared because two pixmaps with the same pixels need not compare equal.
            QCOMPARE(copy->pixmap().toImage(), icon().toImage());
        } else {
            auto* first = new QCheckBox(QStringLiteral("Auto Submit"), window.get());
            first->setChecked(true);
            setUpFirst(first);
            ControlArray<QCheckBox> Check1(QStringLiteral("Check1"), first);
            QCheckBox* copy = Check1.load(2);
            checkSameSettings(first, copy);
            QCOMPARE(copy->text(), QStringLiteral("Auto Submit"));
            // The checked state is copied along with the caption.
            QVERIFY(copy->isChecked());
        }
    }

    void copyTakesElementZeroAsItIsNow() {
        auto* first = new ClickLabel(window.get());
        ControlArray<ClickLabel> Label7(QStringLiteral("Label7"), first);
        // Building the array renames element 0 to the array's name with index 0.
        QCOMPARE(first->objectName(), QStringLiteral("Label7(0)"));
        setGeometryTwips(first, 660, 280, 1845, 255);
        first->setText(QStringLiteral("first"));
        ClickLabel* one = Label7.load(1);
        setGeometryTwips(first, 660, 560, 1845, 255);
        first->setText(QStringLiteral("moved"));
        // Element 0 was changed between the two loads, so each copy shows element 0 as it was when
        // loaded.
        ClickLabel* two = Label7.load(2);
        QCOMPARE(geometryTwips(one).top(), 280.0);
        QCOMPARE(geometryTwips(two).top(), 560.0);
        QCOMPARE(one->text(), QStringLiteral("first"));
        QCOMPARE(two->text(), QStringLiteral("moved"));
    }

    void handlersGetTheIndex_data() {
        QTest::addColumn<bool>("connectBeforeLoad");
        QTest::newRow("connected before the elements are loaded") << true;
        QTest::newRow("connected after the elements are loaded") << false;
    }
    void handlersGetTheIndex() {
        QFETCH(bool, connectBeforeLoad);
        auto* label = new ClickLabel(window.get());
        label->resize(60, 20);
        auto* check = new QCheckBox(QStringLiteral("c"), window.get());
        check->setGeometry(0, 100, 60, 20);
        ControlArray<ClickLabel> Label7(QStringLiteral("Label7"), label);
        ControlArray<QCheckBox> Check1(QStringLiteral("Check1"), check);
        QList<int> clicks;
        QList<QPair<int, bool>> toggles;
        auto connectAll = [&] {
            // The handler gets the element's index in front of the signal's own arguments. For
            // toggled that is index, then on.
            Label7.connect(&ClickLabel::clicked, [&](int index) { clicks << index; });
            Check1.connect(&QCheckBox::toggled, [&](int index, bool on) { toggles << qMakePair(index, on); });
        };
        if (connectBeforeLoad)
            connectAll();
        // Elements 1 and 4 are loaded, with 2 and 3 left unloaded.
        for (int i : {1, 4}) {
            Label7.load(i)->show();
            Check1.load(i)->show();
        }
        if (!connectBeforeLoad)
            connectAll();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        QTest::mouseClick(Label7[4], Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(Label7[0], Qt::LeftButton, {}, QPoint(5, 5));
        // The order of the clicks is kept: 4 first, then 0, so element 0 is covered by the same
        // connection.
        QCOMPARE(clicks, QList<int>({4, 0}));

        Check1[1]->click();
        // toggled fires on a change made from code too, giving the second pair.
        Check1[1]->setChecked(false); // from code, as from the user
        QCOMPARE(toggles, (QList<QPair<int, bool>>{{1, true}, {1, false}}));
    }

    void loadingAnExistingElementChangesNothing() {
        auto* first = new ClickLabel(window.get());
        ControlArray<ClickLabel> Label7(QStringLiteral("Label7"), first);
        int clicks = 0;
        Label7.connect(&ClickLabel::clicked, [&](int) { ++clicks; });
        ClickLabel* two = Label7.load(2);
        two->setText(QStringLiteral("changed"));
        two->show();
        // Loading an index that exists returns the same widget and does not copy element 0 over it
        // again, so the changed text and shown state survive.
        QCOMPARE(Label7.load(2), two);
        QCOMPARE(Label7.load(0), first);
        QCOMPARE(two->text(), QStringLiteral("changed"));
        QVERIFY(two->isVisibleTo(window.get()));
        // Only one child carries the name, so no second widget was created.
        QCOMPARE(window->findChildren<ClickLabel*>(QStringLiteral("Label7(2)")).size(), 1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(two, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(clicks, 1); // one connection, not one per load
    }

    void unloadRemovesOnlyLoadedElements() {
        auto* first = new ClickLabel(window.get());
        first->setText(QStringLiteral("Accounts"));
        ControlArray<ClickLabel> Label7(QStringLiteral("Label7"), first);
        QList<int> clicks;
        Label7.connect(&ClickLabel::clicked, [&](int index) { clicks << index; });
        QPointer<ClickLabel> five = Label7.load(5);
        Label7.load(7);
        QCOMPARE(Label7.indexes(), QList<int>({0, 5, 7}));
        QCOMPARE(Label7.uBound(), 7);

        // Element 0 and the unloaded index 6 are refused. Only 5 is removed.
        QVERIFY(!Label7.unload(0));
        QVERIFY(!Label7.unload(6));
        QVERIFY(Label7.unload(5));
        QVERIFY(!Label7.isLoaded(5));
        QCOMPARE(Label7[5], nullptr);
        QCOMPARE(Label7.indexes(), QList<int>({0, 7}));
        // The element is deleted through the posted-event queue, so the QPointer becomes null only
        // after the queue is run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(five.isNull());

        ClickLabel* again = Label7.load(5);
        QCOMPARE(again->text(), QStringLiteral("Accounts"));
        again->show();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(again, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(clicks, QList<int>({5}));
    }

    // A list that shows a few of many items moves the element of an item gone out of sight to one
    // coming into sight: the element is then that index in every way, its handlers included.
    void movedElementAnswersToItsNewIndex() {
        auto* first = new ClickLabel(window.get());
        first->resize(60, 20);
        ControlArray<ClickLabel> Label7(QStringLiteral("Label7"), first);
        QList<int> clicks;
        Label7.connect(&ClickLabel::clicked, [&](int index) { clicks << index; });
        ClickLabel* three = Label7.load(3);
        Label7.load(4);
        // A failed move returns false.
        QVERIFY(!Label7.move(0, 9)); // element 0 stays where it is
        QVERIFY(!Label7.move(3, 4)); // onto a loaded element
        QVERIFY(!Label7.move(5, 9)); // from an element not loaded
        QVERIFY(Label7.move(3, 9));
        QCOMPARE(Label7.indexes(), QList<int>({0, 4, 9}));
        QCOMPARE(Label7[9], three);
        QCOMPARE(Label7[3], nullptr);
        // The moved widget is renamed to its new index as well as filed under it.
        QCOMPARE(three->objectName(), QStringLiteral("Label7(9)"));
        // Moved off element 0's rectangle at the top left, so the click can only reach this
        // element.
        three->setGeometry(0, 40, 60, 20);
        three->show();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(three, Qt::LeftButton, {}, QPoint(5, 5));
        // The click reports 9, not the 3 the widget was loaded as.
        QCOMPARE(clicks, QList<int>({9}));
    }

    void imageLabelIsReadOutByItsTooltip() {
        auto* image = new ClickLabel(window.get());
        image->setPixmap(icon());
        image->setToolTip(QStringLiteral("New"));
        // With no accessible name of its own, an image label takes its tooltip as its name and
        // follows later tooltip changes.
        QCOMPARE(image->accessibleName(), QStringLiteral("New"));
        image->setToolTip(QStringLiteral("Find Next"));
        QCOMPARE(image->accessibleName(), QStringLiteral("Find Next"));
        image->setAccessibleName(QStringLiteral("Own name"));
        image->setToolTip(QStringLiteral("Go"));
        // Once a name is set explicitly, tooltip changes no longer replace it.
        QCOMPARE(image->accessibleName(), QStringLiteral("Own name"));
    }
};

QTEST_MAIN(TestControlArray)
#include "tst_controlarray.moc"
