#include "data/Maintenance.h"

#include "data/DBEngine.h"
#include "data/DbError.h"
#include "data/FaultInjection.h"
#include "data/Template.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace data {
namespace {

QString in(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 '%2': %3.").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

[[noreturn]] void fileError(const QString& what, const QString& path) {
    if (errno == EROFS || errno == EACCES || errno == EPERM)
        throw DbError(DbError::Kind::ReadOnly, ErrorText::ReadOnly);
    throw DbError(DbError::Kind::Engine, systemError(what, path));
}

void syncPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        fileError(QStringLiteral("Cannot open"), path);
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        fileError(QStringLiteral("Cannot flush"), path);
}

void renameOver(const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fileError(QStringLiteral("Cannot rename to"), to);
    syncPath(QFileInfo(to).absolutePath()); // the rename itself reaches the disk
}

void removeIfExists(const QString& path) {
    if (QFile::exists(path) && !QFile::remove(path))
        fileError(QStringLiteral("Cannot delete"), path);
}

// A complete, flushed copy under the target name, or none: the old target stays until the rename.
void copyFile(const QString& from, const QString& to) {
    const QString temp = to + QStringLiteral(".part");
    QFile::remove(temp);
    if (!QFile::copy(from, temp)) {
        QFile::remove(temp);
        if (!QFile::exists(from))
            throw DbError(DbError::Kind::MissingFile, ErrorText::couldNotFindFile(from));
        errno = EACCES;
        fileError(QStringLiteral("Cannot copy to"), to);
    }
    try {
        syncPath(temp);
        renameOver(temp, to);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

} // namespace

void Maintenance::compactInPlace(const QString& folder, const QString& password) {
    const QString db = in(folder, DatabaseFile);
    const QString compacted = in(folder, Compacted);
    const QString pwd = QStringLiteral(";pwd=") + password;
    FaultInjection::checkpoint("compact");
    DBEngine::CompactDatabase(db, compacted, pwd, DBEngine::dbEncrypt, pwd);
    try {
        FaultInjection::checkpoint("flush compacted copy");
        syncPath(compacted);
        FaultInjection::checkpoint("replace database");
        renameOver(compacted, db);
    } catch (...) {
        // Pelmora.mdb was not replaced and still holds everything; the copy is only in the way.
        QFile::remove(compacted);
        throw;
    }
}

void Maintenance::emptyTables(const QString& path) {
    std::unique_ptr<Database> d;
    try {
        d = DBEngine::OpenDatabase(path);
    } catch (const DbError&) {
        return;
    }
    QStringList tables;
    try {
        tables = d->TableDefs();
    } catch (const DbError&) {
        return;
    }
    for (const QString& t : tables) {
        if (t.startsWith(QLatin1String("MSys")))
            continue;
        try {
            d->Execute(QStringLiteral("Delete * from ") + t);
        } catch (const DbError&) {
        }
    }
    d->Close();
}

bool Maintenance::rebuildOnTemplate(const QString& folder, const QString& password,
                                    const std::function<void(const QString&)>& report) {
    const QString db = in(folder, DatabaseFile);
    const QString oldData = in(folder, OldData);
    const QString newData = in(folder, NewData);
    const QString rebuilt = in(folder, QStringLiteral("PelmoraR.mdb"));
    const QString pwd = QStringLiteral(";pwd=") + password;
    try {
        FaultInjection::checkpoint("backup");
        copyFile(db, in(folder, Backup));
        FaultInjection::checkpoint("remove leftovers");
        removeIfExists(oldData);
        removeIfExists(newData);
        removeIfExists(rebuilt);
        FaultInjection::checkpoint("export old data");
        DBEngine::CompactDatabase(db, oldData, QStringLiteral(";pwd="), 0, pwd);
        // The template goes straight to a plaintext file: Pelmora.mdb stays in place until the end.
        FaultInjection::checkpoint("write template");
        Template::write(newData, QString());
        FaultInjection::checkpoint("empty template");
        emptyTables(newData);

        FaultInjection::checkpoint("copy rows");
        {
            auto old = DBEngine::OpenDatabase(oldData);
            // A table that cannot be copied stops the update: a database without its rows is no update.
            for (const QString& t : old->TableDefs()) {
                if (t.startsWith(QLatin1String("MSys")))
                    continue;
                old->Execute(QStringLiteral("Insert into ") + Database::bracketed(newData) +
                             QLatin1Char('.') + t + QStringLiteral(" select * from ") +
                             Database::bracketed(t));
            }
            old->Close();
        }
        FaultInjection::checkpoint("encrypt rebuilt file");
        DBEngine::CompactDatabase(newData, rebuilt, pwd, DBEngine::dbEncrypt, QString());
        FaultInjection::checkpoint("flush rebuilt file");
        syncPath(rebuilt);
        FaultInjection::checkpoint("replace database");
        renameOver(rebuilt, db);
    } catch (const DbError& e) {
        report(e.description());
        QFile::remove(rebuilt);
        QFile::remove(oldData);
        QFile::remove(newData);
        return false;
    }
    QFile::remove(oldData);
    QFile::remove(newData);
    return true;
}

} // namespace data
