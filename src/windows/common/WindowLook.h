// What the windows share in looks: the light grey of the dialogs and the fonts they name.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace look {

// &H00E6E6E6&, the background of the dialogs.
inline const QColor DialogGrey(0xE6, 0xE6, 0xE6);

// The named fonts, or the metric-compatible ones the desktop has instead.
QFont arial(double points, bool bold = false);
QFont timesNewRoman(double points, bool bold = false);

// The window's background colour.
void setBackground(QWidget* w, const QColor& colour);

// A one-line caption whose font is wider than the named one (no metric-compatible font on the desktop)
// is narrowed to the room its label has, so that it is never cut; one that fits is left as it is.
void fitCaption(QLabel* label);

// A tooltip that shows a stored or typed text as it stands: tooltips read anything that looks like
// markup as markup.
QString plainToolTip(const QString& text);

} // namespace look
