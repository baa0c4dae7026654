#include "data/DbError.h"

namespace data {

QString ErrorText::couldNotFindFile(const QString& path) {
    return QStringLiteral("Could not find file '%1'.").arg(path);
}

QString ErrorText::unrecognizedFormat(const QString& path) {
    return QStringLiteral("Unrecognized database format '%1'.").arg(path);
}

QString ErrorText::cannotFindTable(const QString& table) {
    return QStringLiteral("The database engine cannot find the input table or query '%1'. Make sure it "
                          "exists and that its name is spelled correctly.")
        .arg(table);
}

DbError::DbError(Kind kind, const QString& description)
    : std::runtime_error(description.toStdString()), kind_(kind), description_(description) {}

} // namespace data
