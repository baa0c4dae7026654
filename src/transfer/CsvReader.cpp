/*
 * Turns an import file's bytes into text, then splits CSV text into rows of fields by the quoting
 * rules, counting lines so that messages can name them. decodeText runs first and readCsv works on
 * its result; csvField quotes a value the way readCsv reads it back.
 */
#include "transfer/CsvReader.h"

#include <QStringDecoder>

namespace transfer {

bool decodeText(const QByteArray& bytes, QString* text, QString* error) {
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    qsizetype skip = 0;
    // A UTF-8 byte-order mark is skipped. UTF-16 is recognised only by its mark, in either byte
    // order, and bytes with no mark are decoded as UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        skip = 2;
    }
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString out = decoder.decode(QByteArrayView(bytes).sliced(skip));
    // A UTF-16 body with an odd number of bytes cannot be whole code units, so it is refused even
    // when the decoder reported no error.
    if (decoder.hasError() || (encoding != QStringDecoder::Utf8 && (bytes.size() - skip) % 2 != 0)) {
        *error = encoding == QStringDecoder::Utf8
                     ? QStringLiteral("The file is not UTF-8 text (save it as UTF-8 or UTF-16).")
                     : QStringLiteral("The file is not valid UTF-16 text.");
        return false;
    }
    // UTF-16 text without a mark can decode as UTF-8 without error, but its ASCII characters then
    // come with NUL characters beside them, so such a file is refused here.
    if (out.contains(QChar(0))) {
        *error = QStringLiteral("The file holds NUL characters: it is not a text export.");
        return false;
    }
    *text = std::move(out);
    return true;
}

bool readCsv(const QString& text, QList<CsvRow>* rows, QString* error) {
    rows->clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // line counts physical lines from 1; breaks inside quoted fields advance it, so each row keeps
    // the line it starts on.
    int line = 1;
    while (i < n) {
        CsvRow row;
        row.line = line;
        QString field;
        bool rowDone = false;
        while (!rowDone) {
            field.clear();
            // A field is quoted only when its very first character is a quote; a quote later in an
            // unquoted field is kept as an ordinary character.
            if (i < n && text.at(i) == QLatin1Char('"')) {
                const int openLine = line;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error = QStringLiteral("Line %1: a quoted field is not closed.").arg(openLine);
                        return false;
                    }
                    const QChar c = text.at(i);
                    if (c == QLatin1Char('"')) {
                        // Inside quotes a doubled quote stands for one literal quote, and a single
                        // quote closes the field.
                        if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                            field.append(QLatin1Char('"'));
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // A line break inside quotes belongs to the field; CRLF counts as one line.
                    if (c == QLatin1Char('\n') ||
                        (c == QLatin1Char('\r') && !(i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))))
                        ++line;
                    field.append(c);
                    ++i;
                }
                // After the closing quote only a comma, a line break or the end of the text may
                // follow, so "ab"c is refused. The line reported is the one on which the quote
                // closed.
                if (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r') &&
                    text.at(i) != QLatin1Char('\n')) {
                    *error = QStringLiteral("Line %1: text follows a closing quote.").arg(line);
                    return false;
                }
            } else {
                while (i < n) {
                    const QChar c = text.at(i);
                    if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                        break;
                    field.append(c);
                    ++i;
                }
            }
            row.fields.append(field);
            // A comma always starts another field, even at the end of the text, so a line "a,"
            // gives the fields a and an empty one.
            if (i < n && text.at(i) == QLatin1Char(',')) {
                ++i;
                continue;
            }
            // End of the row: a line break or the end of the text.
            if (i < n && text.at(i) == QLatin1Char('\r'))
                ++i;
            if (i < n && text.at(i) == QLatin1Char('\n'))
                ++i;
            // line advances once for each row end, whether it is CRLF, a lone CR, a lone LF or the
            // end of the text.
            ++line;
            rowDone = true;
        }
        // An empty line gives one empty field. A line holding only "" gives the same result and is
        // skipped too.
        const bool emptyLine = row.fields.size() == 1 && row.fields.first().isEmpty();
        if (!emptyLine)
            rows->append(std::move(row));
    }
    return true;
}

// For example, He said "hi" becomes "He said ""hi""".
QString csvField(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace transfer
