// The launcher's Import and Export: file dialogs, questions, the summary, progress and messages.
#pragma once

class QWidget;

namespace transfer {

// Reads an export chosen in a file dialog and adds its records after the summary window's choice.
void importFromFile(QWidget* parent);
// After a question about passwords in the clear, writes all records to a CSV file chosen in a dialog.
void exportToFile(QWidget* parent);

} // namespace transfer
