// File dialogs that tests can answer (DialogAnswers::setNextFileName), like the message boxes.
#pragma once

#include <QString>

class QWidget;

namespace FileDialog {

// The file chosen, or empty for Cancel. filter is a Qt name filter such as "CSV files (*.csv)".
QString openFileName(QWidget* parent, const QString& caption, const QString& filter);
// Asks before replacing an existing file, as the system dialog does.
QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter);

} // namespace FileDialog
