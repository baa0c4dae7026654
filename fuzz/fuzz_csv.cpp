// libFuzzer target for the CSV reader: any bytes either decode and parse or are refused with a
// message; what parses is written back with our own quoting and reads back as the same rows; and the
// whole import reader never fails without saying why.
#include "transfer/CsvReader.h"
#include "transfer/ImportFormats.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what, const QByteArray& input) {
    std::fprintf(stderr, "%s\n  input (%d bytes): %s\n", what, int(input.size()), input.toHex().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text, error;
    if (transfer::decodeText(bytes, &text, &error)) {
        QList<transfer::CsvRow> rows;
        if (transfer::readCsv(text, &rows, &error)) {
            QString written;
            int lastLine = 0;
            for (const transfer::CsvRow& row : rows) {
                if (row.line <= lastLine)
                    fault("row lines do not increase", bytes);
                lastLine = row.line;
                QStringList fields;
                for (const QString& f : row.fields)
                    fields.append(transfer::csvField(f));
                written += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
            }
            QList<transfer::CsvRow> again;
            QString error2;
            if (!transfer::readCsv(written, &again, &error2))
                fault("our own CSV does not read back", bytes);
            if (again.size() != rows.size())
                fault("our own CSV reads back with another number of rows", bytes);
            for (qsizetype i = 0; i < rows.size(); ++i)
                if (again.at(i).fields != rows.at(i).fields)
                    fault("our own CSV reads back with other fields", bytes);
        } else if (error.isEmpty()) {
            fault("refused without a message", bytes);
        }
    } else if (error.isEmpty()) {
        fault("not decoded, without a message", bytes);
    }
    transfer::ImportFile file;
    QString importError;
    if (!transfer::readImportFile(bytes, &file, &importError) && importError.isEmpty())
        fault("import refused without a message", bytes);
    return 0;
}
