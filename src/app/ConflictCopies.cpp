/*
 * Recognises the renamed copies that sync engines leave beside the database, lists those in a
 * folder, and names a copy once it has been merged. One case-insensitive pattern, anchored at both
 * ends, is built from the database's own base name and extension; a merged name ends in ".merged"
 * instead, so it never matches again.
 */
#include "app/ConflictCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ConflictCopies {

bool isConflictCopy(const QString& fileName, const QString& databaseFile) {
    const QFileInfo database(databaseFile);
    // Both parts are escaped so that a dot or bracket in the file name is matched as itself.
    const QString base = QRegularExpression::escape(database.completeBaseName());
    const QString suffix = QRegularExpression::escape(database.suffix());
    // The base name and the extension stay as they are; what the engines put between them differs.
    const QRegularExpression pattern(QStringLiteral("^%1(?:\\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}"
                                                    "|\\s\\(.*conflicted copy.*\\)"
                                                    "|_conflict-[0-9]{8}-[0-9]{6})\\.%2$")
                                         .arg(base, suffix),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(fileName).hasMatch();
}

QStringList find(const QString& folder, const QString& databaseFile) {
    QStringList copies;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (isConflictCopy(name, databaseFile))
            copies.append(name);
    return copies;
}

QString mergedName(const QString& fileName) {
    return fileName + QStringLiteral(".merged");
}

} // namespace ConflictCopies
