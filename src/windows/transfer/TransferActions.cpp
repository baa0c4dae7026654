/*
 * Imports records from a password export chosen in a file dialog and exports all records to a CSV
 * file. Import goes in a fixed order: refuse in read-only mode, pick and size-check the file,
 * parse it with readImportFile, let planImport compare its records with the database, ask the
 * summary window, then hand the same plan to writeImport under a progress window. Any failure or
 * cancel ends in a message box and returns early. Export asks about clear-text passwords before
 * the file dialog, then lets exportCsv report the count or an error.
 */
#include "windows/transfer/TransferActions.h"

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/SqliteDb.h"
#include "transfer/Exporter.h"
#include "transfer/ImportFormats.h"
#include "transfer/Importer.h"
#include "windows/common/FileDialog.h"
#include "windows/common/MsgBox.h"
#include "windows/transfer/ImportSummary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>

namespace transfer {
namespace {

// A file bigger than any export of a password list: refuse it before reading it all.
constexpr qint64 MaxImportBytes = 256 * 1024 * 1024;

// Thrown from the progress callback to leave writeImport early; it is a distinct type so its catch
// cannot take a DbError or any other exception.
struct Cancelled {};

} // namespace

void importFromFile(QWidget* parent) {
    // Checked before the file dialog, so the user never picks a file that could not be added.
    if (Module1::ReadOnlyMode) {
        MsgBox(data::ErrorText::ReadOnly);
        return;
    }
    const QString path =
        FileDialog::openFileName(parent, QStringLiteral("Import"),
                                 QStringLiteral("Password exports (*.csv *.json *.xml);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("Cannot read '%1': %2").arg(path, f.errorString()));
        return;
    }
    // The file is open but nothing is read yet: a 300 MiB file is refused against the
    // 268,435,456-byte limit without loading it.
    if (f.size() > MaxImportBytes) {
        MsgBox(QStringLiteral("'%1' is too large to be a password export.").arg(path));
        return;
    }
    ImportFile file;
    QString error;
    if (!readImportFile(f.readAll(), &file, &error)) {
        MsgBox(error);
        return;
    }
    f.close();

    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::SqliteDb& db = *cn.shared()->db;
    // The plan is made once and serves both the summary's per-category and duplicate counts and
    // the write.
    const ImportPlan plan = planImport(db, file.records);
    ImportSummary summary(file.format, plan.perCategory, plan.duplicates, file.leftOut, file.unresolved,
                          parent);
    const ImportSummary::Choice choice = summary.ask();
    // Skip and AddAnyway both go on; below, the choice becomes writeImport's bool, true only for
    // Skip.
    if (choice == ImportSummary::Cancel)
        return;

    // The maximum is the record count, so the bar is full when the callback's done reaches it.
    QProgressDialog progress(QStringLiteral("Importing..."), QStringLiteral("Cancel"), 0,
                             int(file.records.size()), parent);
    progress.setObjectName(QStringLiteral("ImportProgress"));
    progress.setWindowTitle(ProgramTitle);
    progress.setAccessibleName(QStringLiteral("Importing"));
    progress.setWindowModality(Qt::ApplicationModal);
    // A big file shows its bar at once; a small one only if it turns out slow.
    progress.setMinimumDuration(file.records.size() >= 5000 ? 0 : 500);
    int added = 0;
    try {
        added = writeImport(db, file.records, plan, choice == ImportSummary::Skip, [&](int done, int) {
            progress.setValue(done);
            // Cancel rolls the whole import back.
            if (progress.wasCanceled())
                throw Cancelled{};
        });
    } catch (const Cancelled&) {
        MsgBox(QStringLiteral("Import cancelled: nothing was added."));
        return;
    } catch (const data::DbError& e) {
        // The same text as the read-only mode check at the top.
        if (e.kind() == data::DbError::Kind::ReadOnly)
            MsgBox(data::ErrorText::ReadOnly);
        else
            MsgBox(QStringLiteral("Nothing was imported: ") + e.description());
        return;
    }
    // Hides the progress window before the closing message.
    progress.reset();
    MsgBox(QStringLiteral("%1 record(s) imported.").arg(added));
}

void exportToFile(QWidget* parent) {
    // No is the default button, and any answer but Yes stops the export.
    if (MsgBox(QStringLiteral("The file will hold every password in the clear: anyone who can read it can "
                              "read them. Export anyway?"),
               vbYesNo | vbDefaultButton2, vbExclamation) != vbYes)
        return;
    const QString path = FileDialog::saveFileName(parent, QStringLiteral("Export"),
                                                  QDir::home().filePath(QStringLiteral("PelmoraExp.csv")),
                                                  QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    data::Connection cn;
    cn.Open(Module1::connectionString());
    int count = 0;
    QString error;
    if (!exportCsv(*cn.shared()->db, path, &count, &error)) {
        MsgBox(error);
        return;
    }
    MsgBox(QStringLiteral("%1 record(s) exported to '%2'.").arg(count).arg(path));
}

} // namespace transfer
