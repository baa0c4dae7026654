// Draws the Forms Fill window's pictures that the records window does not have; the PNGs it writes are
// kept beside it (new, delete, rename, findnext, attach and copy are the records window's own).
// Build and run from this folder:
//   g++ -std=c++20 -fPIC make_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make_pictures .
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

const QColor Ink(0x40, 0x40, 0x40);
const QColor Paper(0xfa, 0xfa, 0xfa);
const QColor Blue(0x2f, 0x6f, 0xb5);
const QColor Green(0x2e, 0x8b, 0x3a);
const QColor Red(0xc0, 0x30, 0x30);

void save(const QString& dir, const QString& name, int size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    save(dir, QStringLiteral("refresh"), 20, [](QPainter& p) {
        p.setPen(QPen(Green, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3.5, 3.5, 13, 13), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(10.5, 0.5);
        head.lineTo(15.5, 4);
        head.lineTo(10, 7.5);
        head.closeSubpath();
        p.setPen(QPen(Green.darker(130), 1));
        p.setBrush(Green);
        p.drawPath(head);
    });
    save(dir, QStringLiteral("labels"), 20, [](QPainter& p) {
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Paper);
        p.drawRect(QRectF(2.5, 2.5, 15, 15));
        for (int i = 0; i < 4; ++i) {
            const double y = 5.5 + i * 3.2;
            p.setPen(QPen(Blue, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawPoint(QPointF(5.5, y));
            p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.2));
            p.drawLine(QPointF(8, y), QPointF(15, y));
        }
    });
    save(dir, QStringLiteral("close"), 16, [](QPainter& p) {
        p.setPen(QPen(Red, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    });
    save(dir, QStringLiteral("help"), 20, [](QPainter& p) {
        p.setPen(QPen(Blue.darker(130), 1.2));
        p.setBrush(Blue);
        p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
        QFont f;
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1.5, 1.5, 17, 17), Qt::AlignCenter, QStringLiteral("?"));
    });
    return 0;
}
