/*
 * Tests the twips-to-pixel conversions and the widget helpers that store geometry in twips.
 * perPixel defaults to 1440 divided by the primary screen's logical DPI. setPerPixelForTesting
 * overrides that value, and passing 0 restores the screen value. toPixels rounds each value to the
 * nearest pixel, with halves rounding up. The geometry helpers keep the exact twips a widget was
 * given until other code moves it in pixels.
 */
#include "platform/Twips.h"
#include "windows/common/TwipsGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

using namespace platform;

class TestTwips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Clears the override after each test and row, so the next one starts from the screen value.
    void cleanup() { twips::setPerPixelForTesting(0); }

    void screenValue() {
        const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        // There are 1440 twips per inch, so a screen at 96 dpi gives 15 twips per pixel.
        QCOMPARE(twips::perPixel(), 1440.0 / dpi);
        twips::setPerPixelForTesting(12);
        QCOMPARE(twips::perPixel(), 12.0);
        twips::setPerPixelForTesting(0);
        QCOMPARE(twips::perPixel(), 1440.0 / dpi);
    }

    // At 15, 7 twips is 0.467 px and becomes 0, while 8 is 0.533 px and becomes 1. At 12, 6 twips
    // is exactly 0.5 px and rounds up to 1. The value -8 at 15 is -0.533 px and becomes -1, and
    // 149.9 at 12 is 12.49 px and becomes 12.
    void toPixels_data() {
        QTest::addColumn<double>("perPixel");
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("15: zero") << 15.0 << 0.0 << 0;
        QTest::newRow("15: 7 rounds down") << 15.0 << 7.0 << 0;
        QTest::newRow("15: 8 rounds up") << 15.0 << 8.0 << 1;
        QTest::newRow("15: 22") << 15.0 << 22.0 << 1;
        QTest::newRow("15: 23") << 15.0 << 23.0 << 2;
        QTest::newRow("15: item step 280") << 15.0 << 280.0 << 19;
        QTest::newRow("15: one inch") << 15.0 << 1440.0 << 96;
        QTest::newRow("15: window width 2505") << 15.0 << 2505.0 << 167;
        QTest::newRow("15: negative") << 15.0 << -8.0 << -1;
        QTest::newRow("12: 5 rounds down") << 12.0 << 5.0 << 0;
        QTest::newRow("12: half a pixel rounds up") << 12.0 << 6.0 << 1;
        QTest::newRow("12: one and a half") << 12.0 << 18.0 << 2;
        QTest::newRow("12: item step 280") << 12.0 << 280.0 << 23;
        QTest::newRow("12: one inch") << 12.0 << 1440.0 << 120;
        QTest::newRow("12: fraction of a twip") << 12.0 << 149.9 << 12;
    }
    void toPixels() {
        QFETCH(double, perPixel);
        QFETCH(double, twips);
        QFETCH(int, pixels);
        QCOMPARE(twips::toPixels(twips, perPixel), pixels);
        twips::setPerPixelForTesting(perPixel);
        QCOMPARE(twips::toPixels(twips), pixels);
        // fromPixels multiplies without rounding. For example, the 19 pixels from 280 twips at 15
        // come back as 285 twips, not 280.
        QCOMPARE(twips::fromPixels(pixels), pixels * perPixel);
    }

    void widgetGeometry_data() {
        QTest::addColumn<double>("perPixel");
        QTest::addColumn<QRectF>("twips");
        QTest::addColumn<QRect>("pixels");
        // At 15 every value divides exactly: 44, 56, 123 and 17. At 12, 1845 gives 153.75, which
        // rounds to 154, and 255 gives 21.25, which rounds to 21.
        QTest::newRow("15") << 15.0 << QRectF(660, 840, 1845, 255) << QRect(44, 56, 123, 17);
        QTest::newRow("12") << 12.0 << QRectF(660, 840, 1845, 255) << QRect(55, 70, 154, 21);
        // Width 7 rounds to 0 on its own. Rounding the right edge, 14 twips or 0.93 px, would have
        // given a width of 1.
        QTest::newRow("15, each value rounded alone") << 15.0 << QRectF(7, 8, 7, 8) << QRect(0, 1, 0, 1);
    }
    void widgetGeometry() {
        QFETCH(double, perPixel);
        QFETCH(QRectF, twips);
        QFETCH(QRect, pixels);
        twips::setPerPixelForTesting(perPixel);
        QWidget parent;
        // The child belongs to the parent on the stack, so it is deleted when the test function
        // returns.
        auto* w = new QWidget(&parent);
        setGeometryTwips(w, twips.left(), twips.top(), twips.width(), twips.height());
        QCOMPARE(w->geometry(), pixels);
        // The exact twips come back. At 12, 1845 twips is drawn as 154 pixels, which would convert
        // back to 1848.
        QCOMPARE(geometryTwips(w), twips); // exact, not rounded back from pixels

        moveTwips(w, twips.left() + 280, twips.top() + 280);
        QCOMPARE(geometryTwips(w), twips.translated(280, 280));
        QCOMPARE(w->pos(), QPoint(twips::toPixels(twips.left() + 280), twips::toPixels(twips.top() + 280)));
        resizeTwips(w, 300, 600);
        QCOMPARE(geometryTwips(w).size(), QSizeF(300, 600));
        QCOMPARE(w->size(), QSize(twips::toPixels(300), twips::toPixels(600)));

        // Moved in pixels by other code: the kept twips no longer hold.
        w->move(10, 20);
        // After a pixel move, the geometry is derived from pixels, so 10 px at 15 gives 150 twips.
        QCOMPARE(geometryTwips(w).topLeft(), QPointF(10 * perPixel, 20 * perPixel));
    }
};

QTEST_MAIN(TestTwips)
#include "tst_twips.moc"
