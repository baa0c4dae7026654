#include "platform/Twips.h"
#include "windows/common/FramePin.h"
#include "windows/common/ScreenPlacement.h"

#include <QTest>
#include <QWidget>

using placement::Rule;
using placement::Vertical;

namespace {
const Rule ByTheTray{100, Vertical::AboveBottom, 500};
const Rule AtTheRightEdge{100, Vertical::Centred};
} // namespace

Q_DECLARE_METATYPE(Rule)

class TestPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The outer frame of a window, in pixels: its right edge 100 twips in from the area's right edge,
    // and 500 twips above the bottom or centred; the area's origin and the frame margins count.
    void outerFrame_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<double>("tpp");
        QTest::addColumn<QSizeF>("client");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QRect>("expected");
        const QSizeF launcher(2505, 3495);
        QTest::newRow("launcher, 1024x768 at 15, no frame")
            << QRect(0, 0, 1024, 768) << 15.0 << launcher << QMargins() << ByTheTray
            << QRect(850, 502, 167, 233);
        QTest::newRow("launcher, 1920x1080 at 15") << QRect(0, 0, 1920, 1080) << 15.0 << launcher
                                                   << QMargins() << ByTheTray << QRect(1746, 814, 167, 233);
        QTest::newRow("launcher, 1280x1024 at 12") << QRect(0, 0, 1280, 1024) << 12.0 << launcher
                                                   << QMargins() << ByTheTray << QRect(1063, 691, 209, 291);
        // A title bar of 24 and borders of 2 pixels: the whole frame moves up and left by them.
        QTest::newRow("launcher with a title bar")
            << QRect(0, 0, 1024, 768) << 15.0 << launcher << QMargins(2, 24, 2, 2) << ByTheTray
            << QRect(846, 476, 171, 259);
        // The pointer's screen is the second monitor, right of a 1920 pixel one.
        QTest::newRow("launcher on a second monitor")
            << QRect(1920, 0, 1024, 768) << 15.0 << launcher << QMargins() << ByTheTray
            << QRect(2770, 502, 167, 233);
        // A panel of 30 pixels at the top and one of 40 at the bottom leave 698 pixels.
        QTest::newRow("launcher between panels") << QRect(0, 30, 1024, 698) << 15.0 << launcher << QMargins()
                                                 << ByTheTray << QRect(850, 462, 167, 233);
        QTest::newRow("records window, no frame")
            << QRect(0, 0, 1024, 768) << 15.0 << QSizeF(3915, 5220) << QMargins() << AtTheRightEdge
            << QRect(756, 210, 261, 348);
        QTest::newRow("records window with a frame, second monitor below")
            << QRect(0, 1080, 1920, 1050) << 15.0 << QSizeF(3915, 5220) << QMargins(4, 28, 4, 4)
            << AtTheRightEdge << QRect(1644, 1415, 269, 380);
    }
    void outerFrame() {
        QFETCH(QRect, area);
        QFETCH(double, tpp);
        QFETCH(QSizeF, client);
        QFETCH(QMargins, frame);
        QFETCH(Rule, rule);
        QFETCH(QRect, expected);
        QCOMPARE(placement::outerFrame(area, tpp, tpp, client, frame, rule), expected);
    }

    // A pinned window goes back to its place when it is moved (by the user or a window manager).
    void pinnedWindowGoesBack() {
        QWidget w;
        w.setWindowFlag(Qt::Tool);
        w.resize(100, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect place(300, 200, 100, 80);
        FramePin::pin(&w, [place](const QMargins&) { return place; });
        QTRY_COMPARE(w.frameGeometry().topLeft(), place.topLeft());
        w.move(10, 10);
        QTRY_COMPARE(w.frameGeometry().topLeft(), place.topLeft());
        // A new pin replaces the old one.
        FramePin::pin(&w, [](const QMargins&) { return QRect(50, 60, 100, 80); });
        QTRY_COMPARE(w.frameGeometry().topLeft(), QPoint(50, 60));
        w.move(400, 400);
        QTRY_COMPARE(w.frameGeometry().topLeft(), QPoint(50, 60));
    }

    // A window placed once counts its frame as the window manager draws it, then goes where it is moved.
    void placedOnceWindowCanBeMoved() {
        QWidget w;
        w.resize(100, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!placement::frameMargins(&w).isNull()); // the offscreen platform draws a frame too
        FramePin::placeOnce(
            &w, [](const QMargins& frame) { return QRect(QPoint(300 - frame.left(), 200), QSize()); });
        QTRY_COMPARE(w.frameGeometry().topLeft(), QPoint(300 - placement::frameMargins(&w).left(), 200));
        w.move(10, 10);
        QTest::qWait(50);
        QCOMPARE(w.frameGeometry().topLeft(), QPoint(10, 10));
    }
};

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
