// An RFC 4180 reader: the rows of a CSV file, each with the line it starts on.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace transfer {

struct CsvRow {
    int line = 0; // 1-based line of the file on which the row starts
    QStringList fields;
};

// Turns the file's bytes into text: UTF-8 (with or without a byte-order mark) or UTF-16 with its
// byte-order mark. Returns false and sets error for bytes that are not valid in that encoding.
[[nodiscard]] bool decodeText(const QByteArray& bytes, QString* text, QString* error);

// Reads every row. Empty lines are skipped; a field's quotes, commas, line breaks and doubled quotes are
// kept exactly. Returns false and sets error (naming the line) for a quote left open or text after a
// closing quote. Rows are not checked against each other here.
[[nodiscard]] bool readCsv(const QString& text, QList<CsvRow>* rows, QString* error);

// The field as written into a file: always quoted, inner quotes doubled.
QString csvField(const QString& value);

} // namespace transfer
