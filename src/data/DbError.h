// Data store errors: the description text is what the windows show or compare.
#pragma once

#include <QString>
#include <stdexcept>

namespace data {

// The engine's own words, so the windows read them exactly as they expect.
namespace ErrorText {
inline const QString ReadOnly = QStringLiteral("Cannot update.  Database or object is read-only.");
inline const QString FieldTooSmall =
    QStringLiteral("The field is too small to accept the amount of data you attempted to add.  "
                   "Try inserting or pasting less data.");
inline const QString NotValidPassword = QStringLiteral("Not a valid password.");
inline const QString NoCurrentRecord = QStringLiteral(
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
    "current record.");
inline const QString ObjectClosed = QStringLiteral("Operation is not allowed when the object is closed.");
inline const QString ItemNotFound =
    QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
inline const QString OutOfRange = QStringLiteral(
    "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
inline const QString DataTypeMismatch = QStringLiteral("Data type mismatch in criteria expression.");
inline const QString Locked = QStringLiteral("Could not update; currently locked.");
inline const QString DatabaseExists = QStringLiteral("Database already exists.");
inline const QString RowNotFound = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read.");
inline const QString ChangedElsewhere =
    QStringLiteral("The record was changed by another writer since it was read: nothing was written.");
inline const QString ChangedWhileRewritten =
    QStringLiteral("The database file was changed elsewhere while it was being rewritten: it was left as "
                   "the other writer made it, and nothing was changed.");
inline const QString FileReplaced = QStringLiteral(
    "The database file was replaced by another copy while it was open: nothing was written to the old one.");
// A replacement that the key in use does not open (its password was changed on another machine).
inline const QString ReplacedWithOtherKey = QStringLiteral(
    "The database file was changed elsewhere, and its password with it. Enter the password it has now.");
QString couldNotFindFile(const QString& path);
QString unrecognizedFormat(const QString& path);
// A file whose schema holds what the program never writes (what: "a view named 'Notes'").
QString foreignSchema(const QString& path, const QString& what);
QString cannotFindTable(const QString& table);
// What the system refused or failed, naming the file: "Cannot open file '<path>': Permission denied."
QString systemError(const QString& what, const QString& path, int errnum);
} // namespace ErrorText

class DbError : public std::runtime_error {
public:
    enum class Kind {
        ReadOnly,
        TooLong,
        WrongPassword,
        MissingFile,
        FileAccess, // the file exists but the system would not let us use it, or failed reading it
        Damaged,
        Criteria,
        Usage,
        Engine,
        Conflict, // a value to be written was changed in the file since it was read
        RowGone,  // the row to be written was deleted from the file since it was read
        Replaced, // the file was replaced by another (a sync, a copy) and the new one did not open
    };

    DbError(Kind kind, const QString& description);

    Kind kind() const { return kind_; }
    const QString& description() const { return description_; }

private:
    Kind kind_;
    QString description_;
};

} // namespace data
