/*
 * Builds the shared fonts from lists of families so that the first one installed is used, fits
 * one-line captions by narrowing the font's stretch, and escapes tooltips that Qt would read as
 * markup.
 */
#include "windows/common/WindowLook.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>
#include <cmath>

namespace look {
namespace {

QFont font(const QStringList& families, double points, bool bold) {
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

QFont arial(double points, bool bold) {
    return font({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
                points, bold);
}

QFont timesNewRoman(double points, bool bold) {
    return font({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                 QStringLiteral("DejaVu Serif")},
                points, bold);
}

void fitCaption(QLabel* label) {
    QFont f = label->font();
    // AnyStretch measures the natural width, undoing any earlier narrowing of the label.
    f.setStretch(QFont::AnyStretch);
    const double needed = QFontMetricsF(f).horizontalAdvance(label->text());
    const double room = label->contentsRect().width();
    // Stretch is a percentage of normal width: 300 px of text in 240 px of room gives 80.
    if (needed > room && needed > 0)
        f.setStretch(int(std::floor(100.0 * room / needed)));
    label->setFont(f);
}

void setBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
}

} // namespace look

QString look::plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // pre keeps the text's spaces and line breaks as they were typed.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
