#include "data/DBEngine.h"

#include "data/DbError.h"
#include "data/FileOps.h"
#include "data/SqliteDb.h"

#include <QFile>
#include <QFileInfo>

namespace data {

QString DBEngine::passwordFromLocale(const QString& locale) {
    const qsizetype at = locale.indexOf(QLatin1String(";pwd="), 0, Qt::CaseInsensitive);
    if (at < 0)
        return locale.startsWith(QLatin1String("pwd="), Qt::CaseInsensitive) ? locale.mid(4) : QString();
    return locale.mid(at + 5);
}

void DBEngine::CompactDatabase(const QString& source, const QString& destination,
                               const QString& destinationLocale, int, const QString& sourceLocale) {
    if (QFileInfo::exists(destination))
        throw DbError(DbError::Kind::Usage, ErrorText::DatabaseExists);
    SqliteDb src(source, passwordFromLocale(sourceLocale));
    // The engine would create the copy with its default mode; it holds the same secrets as the source.
    FileOps::createPrivate(destination);
    try {
        {
            Statement attach(src, QStringLiteral("ATTACH DATABASE ? AS compacted KEY ?"), true);
            attach.bind(1, destination);
            attach.bindKey(2, passwordFromLocale(destinationLocale));
            attach.step();
        }
        // sqlcipher_export rewrites schema and rows page by page into the new file; it commits with
        // a full sync, so the copy is on disk when this returns.
        src.exec(QStringLiteral("SELECT sqlcipher_export('compacted')"));
        src.exec(QStringLiteral("DETACH DATABASE compacted"));
    } catch (...) {
        try {
            src.exec(QStringLiteral("DETACH DATABASE compacted"), false);
        } catch (const DbError&) {
        }
        QFile::remove(destination);
        QFile::remove(destination + QStringLiteral("-journal"));
        throw;
    }
}

std::unique_ptr<Database> DBEngine::OpenDatabase(const QString& path, const QString& key) {
    return std::make_unique<Database>(std::make_unique<SqliteDb>(path, key), key);
}

} // namespace data
