/*
 * Tests GreyRamp, which computes a grey for each line of a ramp, places lines on twips and then on
 * pixels, renders the result and paints it onto a window as a kept image. A Ramp sets the start
 * grey, the step per line, the line direction and drawing order, the extent and spacing in twips,
 * and a value to go back to. The data rows fit grey = start + step × (line + 1), rounded and held
 * to 0..255. The grey() helper returns -1 for any pixel that is not grey, which is how an undrawn
 * spot on the red background is detected.
 */
#include "platform/Twips.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/KeptDrawing.h"

#include <QLabel>
#include <QWidget>
#include <QtTest>

using GreyRamp::Lines;
using GreyRamp::Order;
using GreyRamp::Ramp;

Q_DECLARE_METATYPE(GreyRamp::Ramp)

namespace {
// Builds a Ramp field by field. Spacing 1 puts a line on every twip, and the default reset of 0 is
// what the uncapped rows use.
Ramp ramp(double start, double step, Lines lines, Order order, int extent, int spacing = 1,
          double reset = 0) {
    Ramp r;
    r.start = start;
    r.step = step;
    r.lines = lines;
    r.order = order;
    r.extentTwips = extent;
    r.spacingTwips = spacing;
    r.resetAbove = reset;
    return r;
}
// The welcome window's bottom strip: 500 twips high, from the bottom up.
Ramp strip() {
    return ramp(150, 0.28, Lines::Horizontal, Order::Down, 500);
}
int grey(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    // Returns -1 for any colour whose channels differ, such as the red background where no line
    // was drawn.
    return c.red() == c.green() && c.green() == c.blue() ? c.red() : -1;
}
} // namespace

class TestGreyRamp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Puts the twips-per-pixel value back to 0 after each test, since windowKeepsItsDrawing
    // changes it.
    void cleanup() { platform::twips::setPerPixelForTesting(0); }

    void greyAt_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("grey");
        QTest::newRow("first line") << 200.0 << 0.05 << 0 << 200;
        QTest::newRow("100 steps") << 200.0 << 0.05 << 99 << 205;
        QTest::newRow("just above a half") << 200.0 << 0.05 << 9 << 201;
        QTest::newRow("254.45") << 200.0 << 0.05 << 1088 << 254;
        QTest::newRow("254.55") << 200.0 << 0.05 << 1090 << 255;
        QTest::newRow("line 1100") << 200.0 << 0.05 << 1100 << 255;
        QTest::newRow("far past white is 255") << 200.0 << 0.05 << 5000 << 255;
        QTest::newRow("strip start") << 150.0 << 0.28 << 0 << 150;
        QTest::newRow("strip 290 is 255") << 150.0 << 0.28 << 500 << 255;
        QTest::newRow("below black is 0") << -5.0 << 1.0 << 0 << 0;
    }
    void greyAt() {
        QFETCH(double, start);
        QFETCH(double, step);
        QFETCH(int, line);
        QFETCH(int, grey);
        QCOMPARE(GreyRamp::greyAt(start, step, line), grey);
    }

    void byTwip_data() {
        QTest::addColumn<Ramp>("ramp");
        QTest::addColumn<int>("twip");
        QTest::addColumn<int>("grey");
        const Ramp standard = GreyRamp::standard(1500);
        QTest::newRow("standard at 0") << standard << 0 << 200;
        QTest::newRow("standard at 1088") << standard << 1088 << 254;
        QTest::newRow("standard at 1500") << standard << 1500 << 255;
        QTest::newRow("strip: the bottom line is drawn first") << strip() << 500 << 150;
        QTest::newRow("strip at 400") << strip() << 400 << 178;
        QTest::newRow("strip at 130") << strip() << 130 << 254;
        QTest::newRow("strip: the top is white") << strip() << 0 << 255;
        const Ramp launcher = ramp(180, 0.26, Lines::Horizontal, Order::Down, 3750, 10);
        QTest::newRow("every 10 twips: bottom") << launcher << 3750 << 180;
        QTest::newRow("every 10 twips: 11th line") << launcher << 3650 << 183;
        QTest::newRow("every 10 twips: no line between") << launcher << 3745 << -1;
        // With resetAbove 250, the ramp stays at 250 at the top twip and after 883 lines, where
        // the uncapped ramp reaches white.
        const Ramp capped = ramp(100, 0.17, Lines::Horizontal, Order::Down, 5000, 1, 250);
        const Ramp uncapped = ramp(100, 0.17, Lines::Horizontal, Order::Down, 5000);
        QTest::newRow("set back to 250: top") << capped << 0 << 250;
        QTest::newRow("set back to 250: after 883 lines") << capped << 5000 - 883 << 250;
        QTest::newRow("not set back: top") << uncapped << 0 << 255;
    }
    void byTwip() {
        QFETCH(Ramp, ramp);
        QFETCH(int, twip);
        QFETCH(int, grey);
        const std::vector<int> greys = GreyRamp::greyByTwip(ramp);
        QCOMPARE(int(greys.size()), ramp.extentTwips + 1);
        QCOMPARE(greys[size_t(twip)], grey);
    }

    void endValue() {
        QCOMPARE(GreyRamp::endValue(ramp(100, 0.17, Lines::Horizontal, Order::Down, 5000, 1, 250)), 250.0);
        // endValue counts extent + 1 lines, 150 + 501 × 0.28 for the strip; for the capped ramp it
        // is the reset value.
        QVERIFY(qAbs(GreyRamp::endValue(strip()) - (150 + 501 * 0.28)) < 1e-6);
    }

    void byPixel_data() {
        QTest::addColumn<Ramp>("ramp");
        QTest::addColumn<double>("perPixel");
        QTest::addColumn<int>("pixel");
        QTest::addColumn<int>("grey");
        const Ramp standard = GreyRamp::standard(1500);
        // Pixel p shows the last line drawn among the twips that round to p.
        QTest::newRow("15: pixel 0 is line 7") << standard << 15.0 << 0 << 200;
        QTest::newRow("15: pixel 1 is line 22") << standard << 15.0 << 1 << 201;
        QTest::newRow("15: pixel 10 is line 157") << standard << 15.0 << 10 << 208;
        QTest::newRow("15: pixel 74 is white") << standard << 15.0 << 74 << 255;
        QTest::newRow("12: pixel 0 is line 5") << standard << 12.0 << 0 << 200;
        QTest::newRow("12: pixel 1 is line 17") << standard << 12.0 << 1 << 201;
        QTest::newRow("strip, 15: bottom row is line 473") << strip() << 15.0 << 32 << 158;
        QTest::newRow("strip, 15: top row") << strip() << 15.0 << 0 << 255;
        const Ramp sparse = ramp(180, 0.26, Lines::Horizontal, Order::Down, 30, 10);
        QTest::newRow("lines 10 apart at 7.5: pixel 2 gets none") << sparse << 7.5 << 2 << -1;
        QTest::newRow("lines 10 apart at 7.5: pixel 1 is line 10") << sparse << 7.5 << 1 << 181;
    }
    void byPixel() {
        QFETCH(Ramp, ramp);
        QFETCH(double, perPixel);
        QFETCH(int, pixel);
        QFETCH(int, grey);
        const std::vector<int> greys = GreyRamp::greyByPixel(ramp, 100, perPixel);
        QCOMPARE(greys[size_t(pixel)], grey);
    }

    void renderedPixels() {
        // The standard ramp's lines are vertical, so the grey depends on x alone and matches the
        // byPixel rows at the same pixels, whatever y is.
        const QImage vertical =
            GreyRamp::render(GreyRamp::standard(1500), QSize(100, 20), 15, Qt::red).toImage();
        QCOMPARE(grey(vertical, 0, 5), 200);
        QCOMPARE(grey(vertical, 1, 19), 201);
        QCOMPARE(grey(vertical, 10, 0), 208);
        QCOMPARE(grey(vertical, 74, 10), 255);
        QCOMPARE(grey(vertical, 99, 19), 255);

        // The strip's lines are horizontal, so the bottom row, 32, is 158 across the full width.
        const QImage horizontal = GreyRamp::render(strip(), QSize(40, 33), 15, Qt::red).toImage();
        QCOMPARE(grey(horizontal, 0, 32), 158);
        QCOMPARE(grey(horizontal, 39, 32), 158);
        QCOMPARE(grey(horizontal, 20, 0), 255);

        // Where no line lands, the background stays.
        const QImage sparse = GreyRamp::render(ramp(180, 0.26, Lines::Horizontal, Order::Down, 30, 10),
                                               QSize(10, 6), 7.5, Qt::red)
                                  .toImage();
        QCOMPARE(sparse.pixelColor(3, 2), QColor(Qt::red));
        QCOMPARE(grey(sparse, 3, 1), 181);
    }

    void windowKeepsItsDrawing() {
        // At 15 twips per pixel, the painted window matches the rendered pixels checked above.
        platform::twips::setPerPixelForTesting(15);
        QWidget window;
        window.resize(100, 40);
        auto* caption = new QLabel(QStringLiteral("Compacting DataBase"), &window);
        caption->setGeometry(0, 0, 100, 15);
        // paint keeps the drawing as an image on the window, and later repaints come from that
        // image.
        GreyRamp::paint(&window, GreyRamp::standard(1500));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QImage shown = window.grab().toImage();
        QCOMPARE(grey(shown, 10, 30), 208);
        QCOMPARE(grey(shown, 80, 30), 255);

        // Repaints come from the kept image; a larger window keeps it and shows background beyond.
        const QColor background = window.palette().color(window.backgroundRole());
        window.resize(160, 60);
        shown = window.grab().toImage();
        QCOMPARE(shown.size(), QSize(160, 60));
        QCOMPARE(grey(shown, 10, 30), 208);
        // Pixel (10, 50) lies below the old 40-pixel height, so it must show the background, even
        // though the kept image itself now measures 160 by 60.
        QCOMPARE(shown.pixelColor(10, 50), background);
        QCOMPARE(KeptDrawing::find(&window)->image().size(), QSize(160, 60));
        // Only the window keeps a drawing; the caption child has none.
        QCOMPARE(KeptDrawing::find(caption), nullptr);
    }
};

QTEST_MAIN(TestGreyRamp)
#include "tst_greyramp.moc"
