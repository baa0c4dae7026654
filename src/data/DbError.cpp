/*
 * Builds the fixed error messages that take a path or a table name, and the DbError that carries a
 * Kind with its description. systemError appends the C library's text for errnum, decoded from the
 * local 8-bit encoding.
 */
#include "data/DbError.h"

#include <cstring>

namespace data {

QString ErrorText::couldNotFindFile(const QString& path) {
    return QStringLiteral("Could not find file '%1'.").arg(path);
}

QString ErrorText::unrecognizedFormat(const QString& path) {
    return QStringLiteral("Unrecognized database format '%1'.").arg(path);
}

QString ErrorText::foreignSchema(const QString& path, const QString& what) {
    return QStringLiteral(
               "Unrecognized database format '%1': the file holds %2, which this program never "
               "writes. The file is damaged or was made by another program; nothing was read from it.")
        .arg(path, what);
}

QString ErrorText::cannotFindTable(const QString& table) {
    return QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it "
                          "exists and that its name is spelled correctly.")
        .arg(table);
}

QString ErrorText::systemError(const QString& what, const QString& path, int errnum) {
    return QStringLiteral("%1 '%2': %3.").arg(what, path, QString::fromLocal8Bit(std::strerror(errnum)));
}

// The description is kept as a QString for the windows. It is also handed to std::runtime_error,
// converted to UTF-8, so that what() returns the same text.
DbError::DbError(Kind kind, const QString& description)
    : std::runtime_error(description.toStdString()), kind_(kind), description_(description) {}

} // namespace data
