// Draws the records window's small pictures once; the PNGs it writes are kept beside it.
// Build and run from this folder:
//   g++ -std=c++20 -fPIC make_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures .
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// Shared palette; outlines use darker() shades of these, so an edge reads a step deeper than its
// fill.
const QColor Ink(0x40, 0x40, 0x40);
const QColor Paper(0xfa, 0xfa, 0xfa);
const QColor Blue(0x2f, 0x6f, 0xb5);
const QColor Green(0x2e, 0x8b, 0x3a);
const QColor Red(0xc0, 0x30, 0x30);
const QColor Amber(0xd9, 0x9a, 0x1e);

// Each picture is a square ARGB image cleared to transparent, so only what draw paints shows. The
// painter is ended before saving so that the image holds every stroke.
void save(const QString& dir, const QString& name, int size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A page with its top right corner folded: the fold is 30% of the width. A 12-wide page at (3.5,
// 1.5) gets 3.6, cut from (11.9, 1.5) to (15.5, 5.1), and the two lines mark the flap. Pen and
// brush stay set for the caller.
void sheet(QPainter& p, QRectF r) {
    QPainterPath path;
    const double fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(Paper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void lines(QPainter& p, QRectF r, int count) {
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    for (int i = 0; i < count; ++i) {
        const double y = r.top() + 6 + i * 3;
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void arrowRight(QPainter& p, QRectF r, const QColor& c) {
    QPainterPath path;
    const double midY = r.center().y();
    path.moveTo(r.left(), midY - r.height() * 0.18);
    path.lineTo(r.center().x(), midY - r.height() * 0.18);
    path.lineTo(r.center().x(), r.top());
    path.lineTo(r.right(), midY);
    path.lineTo(r.center().x(), r.bottom());
    path.lineTo(r.center().x(), midY + r.height() * 0.18);
    path.lineTo(r.left(), midY + r.height() * 0.18);
    path.closeSubpath();
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(c);
    p.drawPath(path);
}

void globe(QPainter& p, QRectF r) {
    p.setPen(QPen(Blue.darker(120), 1.2));
    p.setBrush(QColor(0xd6, 0xe6, 0xf7));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(r.width() * 0.3, 0, -r.width() * 0.3, 0));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    // The folder comes from the first argument, decoded in the local 8-bit encoding; without one,
    // the current folder is used.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    // A green plus over the sheet's lower right corner, centred at (14, 15) with arms of 4.
    save(dir, QStringLiteral("new"), 20, [](QPainter& p) {
        sheet(p, QRectF(3.5, 1.5, 12, 16));
        p.setPen(QPen(Green, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 11), QPointF(14, 19));
        p.drawLine(QPointF(10, 15), QPointF(18, 15));
    });
    // A red cross at the same place and size as the plus in new.
    save(dir, QStringLiteral("delete"), 20, [](QPainter& p) {
        sheet(p, QRectF(3.5, 1.5, 12, 16));
        p.setPen(QPen(Red, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 11), QPointF(18, 19));
        p.drawLine(QPointF(18, 11), QPointF(10, 19));
    });
    save(dir, QStringLiteral("rename"), 20, [](QPainter& p) {
        sheet(p, QRectF(3.5, 1.5, 12, 16));
        // The pencil is drawn upright in a frame moved to (13, 12) and turned 45° clockwise (y
        // points down): its body runs from y −8 to 3 and its point to y 7. Restore undoes the turn
        // for anything drawn after.
        p.save();
        p.translate(13, 12);
        p.rotate(45);
        p.setPen(QPen(Ink, 1));
        p.setBrush(Amber);
        p.drawRect(QRectF(-2, -8, 4, 11));
        QPainterPath tip;
        tip.moveTo(-2, 3);
        tip.lineTo(2, 3);
        tip.lineTo(0, 7);
        tip.closeSubpath();
        p.setBrush(QColor(0xf0, 0xd8, 0xb0));
        p.drawPath(tip);
        p.restore();
    });
    save(dir, QStringLiteral("attach"), 20, [](QPainter& p) {
        sheet(p, QRectF(2.5, 2.5, 11, 15));
        lines(p, QRectF(2.5, 2.5, 11, 15), 3);
        p.setPen(QPen(Blue, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The clip is one open wire path of two legs and two half-turns, drawn with no brush so
        // only its stroke shows.
        QPainterPath clip;
        clip.moveTo(15, 6);
        clip.lineTo(15, 15);
        clip.arcTo(QRectF(12, 13, 6, 6), 0, -180);
        clip.lineTo(12, 8);
        clip.arcTo(QRectF(12, 5.5, 4.5, 4.5), 180, -180);
        clip.lineTo(16.5, 14);
        p.drawPath(clip);
    });
    save(dir, QStringLiteral("findnext"), 20, [](QPainter& p) {
        p.setPen(QPen(Ink, 1.8));
        p.setBrush(QColor(0xe4, 0xf0, 0xfb));
        p.drawEllipse(QRectF(2, 2, 10, 10));
        p.setPen(QPen(Ink, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(14, 14));
        arrowRight(p, QRectF(11, 12, 8, 7), Green);
    });
    save(dir, QStringLiteral("openlink"), 20, [](QPainter& p) {
        globe(p, QRectF(1.5, 1.5, 13, 13));
        arrowRight(p, QRectF(10, 10, 9, 9), Green);
    });
    save(dir, QStringLiteral("go"), 24, [](QPainter& p) {
        p.setPen(QPen(Green.darker(140), 1.2));
        p.setBrush(Green);
        p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
        arrowRight(p, QRectF(6, 6.5, 12, 11), QColor(Qt::white));
    });
    save(dir, QStringLiteral("explore"), 20, [](QPainter& p) {
        QPainterPath folder;
        folder.moveTo(1.5, 5.5);
        folder.lineTo(7, 5.5);
        folder.lineTo(9, 7.5);
        folder.lineTo(18.5, 7.5);
        folder.lineTo(18.5, 16.5);
        folder.lineTo(1.5, 16.5);
        folder.closeSubpath();
        p.setPen(QPen(Amber.darker(150), 1.2));
        p.setBrush(QColor(0xf3, 0xc9, 0x5c));
        p.drawPath(folder);
        // The front panel is drawn after the back so it covers the back's lower part.
        p.setBrush(Amber);
        p.drawRect(QRectF(1.5, 9.5, 17, 7));
    });
    save(dir, QStringLiteral("copy"), 16, [](QPainter& p) {
        // The second sheet is drawn last so it overlaps the first.
        sheet(p, QRectF(1.5, 1.5, 8, 10));
        sheet(p, QRectF(6.5, 4.5, 8, 10));
    });
    save(dir, QStringLiteral("accounts"), 20, [](QPainter& p) {
        p.setPen(QPen(Amber.darker(160), 1.2));
        p.setBrush(QColor(0xe8, 0xb9, 0x3c));
        p.drawEllipse(QRectF(1.5, 6, 8, 8));
        p.drawRect(QRectF(9, 8.5, 9.5, 3));
        p.drawRect(QRectF(14, 11.5, 2, 3));
        p.drawRect(QRectF(16.5, 11.5, 2, 2));
        // The hole is painted last, in Paper, over the ring.
        p.setBrush(Paper);
        p.drawEllipse(QRectF(3.5, 8.5, 3, 3));
    });
    save(dir, QStringLiteral("links"), 20, [](QPainter& p) { globe(p, QRectF(1.5, 1.5, 17, 17)); });
    save(dir, QStringLiteral("notes"), 20, [](QPainter& p) {
        const QRectF r(3.5, 1.5, 13, 17);
        p.setPen(QPen(Amber.darker(150), 1.2));
        p.setBrush(QColor(0xff, 0xf4, 0xa8));
        p.drawRect(r);
        lines(p, r, 4);
    });
    // A funnel whose stem, 3 wide at y 8.5, ends slanted between (9.5, 14) and (6.5, 12.5).
    save(dir, QStringLiteral("filter"), 16, [](QPainter& p) {
        QPainterPath funnel;
        funnel.moveTo(1.5, 2.5);
        funnel.lineTo(14.5, 2.5);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 14);
        funnel.lineTo(6.5, 12.5);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        p.setPen(QPen(Blue.darker(130), 1.1));
        p.setBrush(QColor(0x8c, 0xb8, 0xe6));
        p.drawPath(funnel);
    });
    save(dir, QStringLiteral("ok"), 24, [](QPainter& p) {
        // Round joins keep the tick's corner at (9.5, 18) rounded like its ends.
        p.setPen(QPen(Green, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(4, 12.5);
        tick.lineTo(9.5, 18);
        tick.lineTo(20, 6);
        p.drawPath(tick);
    });
    return 0;
}
