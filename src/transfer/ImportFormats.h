// Password-manager and browser exports, recognised from their content and read into records.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace transfer {

// One record to add to table Notes. Empty texts are stored as Null.
struct ImportRecord {
    int line = 0; // where it starts in the file (0 for JSON and XML entries)
    QString description;
    QString category; // "Accounts", "Links", "Shortcuts" or "Notes"
    QString subCategory;
    QString link;
    QString userId;
    QString pwd;
    QString note;
};

struct ImportFile {
    QString format; // shown to the user: "Chromium CSV", "Firefox CSV", ...
    QList<ImportRecord> records;
    int skipped = 0; // entries of kinds we do not keep (cards, identities)
    // What of the file does not become part of a record, each line naming its entry, for the summary.
    QStringList leftOut;
    // Field references that point at nothing the file holds: kept as written, named by their entry.
    QStringList unresolved;
};

// Reads an export. Returns false and sets error (what is wrong, and where) when the content is not
// one of the known formats, is damaged, or holds a value too long for its column: then nothing is
// to be imported.
[[nodiscard]] bool readImportFile(const QByteArray& bytes, ImportFile* file, QString* error);

// A one-time-code secret as a line for the notes: an otpauth URI is kept as it is, a bare base32
// secret becomes otpauth://totp/<description>?secret=...; anything else is kept as it is.
QString otpLine(const QString& secret, const QString& description);

// The columns each CSV format starts with, for messages.
QString expectedHeaders();

} // namespace transfer
