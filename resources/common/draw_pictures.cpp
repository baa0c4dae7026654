// Draws the shared pictures (program icon, logo, OK button face) into a folder as PNG files.
// Run once after changing a design; the PNGs are kept in the repository:
//   cmake --build <build> --target draw_pictures
//   QT_QPA_PLATFORM=offscreen <build>/resources/common/draw_pictures resources/common
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor Navy(0x1f, 0x3a, 0x68);
const QColor NavyLight(0x2e, 0x55, 0x97);
const QColor NavyDark(0x14, 0x2b, 0x52);
const QColor Gold(0xe8, 0xae, 0x2c);
const QColor DarkGrey(0x40, 0x40, 0x40);

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QFont sans(double pixelSize, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(pixelSize));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Text as a filled outline, so it scales and antialiases like the shapes around it.
void drawText(QPainter& p, const QString& text, const QFont& font, QPointF baseline, const QColor& colour) {
    QPainterPath path;
    path.addText(baseline, font, text);
    p.fillPath(path, colour);
}

// A navy tile with a white P and a gold dot: the program and its tray icon.
QImage icon(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QRectF tile(0.5, 0.5, s - 1.0, s - 1.0);
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, NavyLight);
    fill.setColorAt(1, NavyDark);
    p.setPen(QPen(NavyDark, std::max(1.0, s / 32.0)));
    p.setBrush(fill);
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);

    const QFont font = sans(s * 0.72, true);
    QPainterPath letter;
    letter.addText(0, 0, font, QStringLiteral("P"));
    const QRectF box = letter.boundingRect();
    letter.translate(s * 0.44 - box.center().x(), s * 0.5 - box.center().y());
    p.fillPath(letter, Qt::white);

    const double r = s * 0.11;
    p.setPen(Qt::NoPen);
    p.setBrush(Gold);
    p.drawEllipse(QPointF(s * 0.76, s * 0.76), r, r);
    return image;
}

// The word mark on a light card. Its top left corner stays clear: the splash lays the icon there.
QImage logo() {
    const int w = 280, h = 100;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient card(0, 0, 0, h);
    card.setColorAt(0, QColor(0xff, 0xff, 0xff));
    card.setColorAt(1, QColor(0xe4, 0xe9, 0xf1));
    p.setPen(QPen(QColor(0x7e, 0x8c, 0xa3), 1.0));
    p.setBrush(card);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 10, 10);

    drawText(p, QStringLiteral("Pelmora"), sans(38, true), QPointF(50, 58), Navy);
    drawText(p, QStringLiteral("Express"), sans(18, false), QPointF(53, 84), DarkGrey);
    p.setPen(QPen(Gold, 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(140, 78), QPointF(252, 78));
    return image;
}

// The face of the graphical OK buttons.
QImage okButton() {
    const int w = 60, h = 24;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, NavyLight);
    fill.setColorAt(1, NavyDark);
    p.setPen(QPen(NavyDark, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 6, 6);

    QPainterPath tick;
    tick.moveTo(13, 12.5);
    tick.lineTo(17, 16.5);
    tick.lineTo(24, 7.5);
    p.setPen(QPen(Gold, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    drawText(p, QStringLiteral("OK"), sans(13, true), QPointF(29, 17), Qt::white);
    return image;
}

bool save(const QImage& image, const QDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (int size : {16, 32, 48, 64})
        ok = save(icon(size), dir, QStringLiteral("icon%1.png").arg(size)) && ok;
    ok = save(logo(), dir, QStringLiteral("logo.png")) && ok;
    ok = save(okButton(), dir, QStringLiteral("ok.png")) && ok;
    return ok ? 0 : 1;
}
