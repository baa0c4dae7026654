/*
 * Runs the whole-file routines as sequences of file steps, each preceded by a FaultInjection
 * checkpoint so tests can stop at any of them. The replacing routines take a Stamp of the
 * database, write and flush a copy under a work name, and rename it over the database only if the
 * stamp still matches. On a failure they remove their work files, so the database file stays as it
 * was. tidyFolder and dropInterruptedCompaction clear what an interrupted run left behind.
 */
#include "data/Maintenance.h"

#include "data/DBEngine.h"
#include "data/DbError.h"
#include "data/FaultInjection.h"
#include "data/FileOps.h"
#include "data/SqliteDb.h"
#include "data/Template.h"

#include <QFile>
#include <QStringList>
#include <sys/fsuid.h>
#include <sys/stat.h>

namespace data {
namespace {

QString in(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

} // namespace

void Maintenance::compactInPlace(const QString& folder, const QString& password) {
    const QString db = in(folder, DatabaseFile);
    const QString compacted = in(folder, Compacted);
    const QString pwd = QStringLiteral(";pwd=") + password;
    // Another writer (a sync engine) may change the file while it is copied: its change must not be
    // renamed over.
    const FileOps::Stamp was = FileOps::stamp(db);
    FaultInjection::checkpoint("compact");
    // Outside the try: if compaction fails, for example because a compacted copy already exists,
    // that file is not removed here.
    DBEngine::CompactDatabase(db, compacted, pwd, DBEngine::dbEncrypt, pwd);
    try {
        FaultInjection::checkpoint("flush compacted copy");
        FileOps::sync(compacted);
        FaultInjection::checkpoint("replace database");
        FileOps::renameOverIfUnchanged(compacted, db, was);
    } catch (...) {
        // Pelmora.mdb was not replaced and still holds everything; the copy is only in the way.
        QFile::remove(compacted);
        throw;
    }
}

void Maintenance::rekeyInPlace(const QString& folder, const QString& oldKey, const QString& newKey,
                               const QVariant& password) {
    const QString db = in(folder, DatabaseFile);
    const QString rekeyed = in(folder, Rekeyed);
    // Read first, which also fails early with a missing-file error when there is no database.
    const int mode = FileOps::mode(db);
    FaultInjection::checkpoint("remove leftovers");
    // Unlike compaction, a leftover rekeyed copy is removed rather than treated as a failure.
    FileOps::removeIfExists(rekeyed);
    const FileOps::Stamp was = FileOps::stamp(db);
    FaultInjection::checkpoint("write under new key");
    // The target string carries newKey and the source carries oldKey, so the copy is written under
    // the new key from the start.
    DBEngine::CompactDatabase(db, rekeyed, QStringLiteral(";pwd=") + newKey, DBEngine::dbEncrypt,
                              QStringLiteral(";pwd=") + oldKey);
    try {
        FaultInjection::checkpoint("store password");
        {
            SqliteDb copy(rekeyed, newKey);
            Statement set(copy,
                          QStringLiteral("UPDATE Options SET Options2 = ? WHERE rowid = "
                                         "(SELECT rowid FROM Options ORDER BY rowid LIMIT 1)"),
                          true);
            set.bind(1, password);
            set.step();
        }
        FaultInjection::checkpoint("set mode");
        // The copy takes the database's own mode, so the replaced file keeps the permissions it
        // had.
        FileOps::setMode(rekeyed, mode);
        FaultInjection::checkpoint("flush rekeyed copy");
        FileOps::sync(rekeyed);
        FaultInjection::checkpoint("replace database");
        FileOps::renameOverIfUnchanged(rekeyed, db, was);
    } catch (...) {
        // Pelmora.mdb still holds everything under the old key.
        QFile::remove(rekeyed);
        // The update connection may have left a journal beside the copy.
        QFile::remove(rekeyed + QStringLiteral("-journal"));
        throw;
    }
}

void Maintenance::tidyFolder(const QString& folder) {
    // Each of these holds rows (an older program wrote the first two without a key); ours by name.
    for (const QString& name :
         QStringList{OldData, NewData, Rebuilt, Rekeyed, NewData + QStringLiteral(".new"),
                     DatabaseFile + QStringLiteral(".new")}) {
        // Results are ignored: a missing name or a file that may not be removed is passed over.
        QFile::remove(in(folder, name));
        QFile::remove(in(folder, name + QStringLiteral("-journal")));
    }
    QFile::remove(in(folder, Backup + QStringLiteral(".part")));
    // The identity our file access is checked against (the effective user unless changed for files).
    const uid_t me = uid_t(::setfsuid(uid_t(-1)));
    for (const QString& name : {DatabaseFile, Backup}) {
        const QByteArray path = QFile::encodeName(in(folder, name));
        struct stat st;
        // lstat with S_ISREG skips symbolic links and anything else that is not a regular file;
        // only this user's files with some group or other bit set are changed.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
            (st.st_mode & 077))
            ::chmod(path.constData(), st.st_mode & 0700);
    }
}

bool Maintenance::dropInterruptedCompaction(const QString& folder, const QString& key) {
    const QString compacted = in(folder, Compacted);
    struct stat st;
    // A link or folder under that name is left alone.
    if (::lstat(QFile::encodeName(compacted).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    try {
        SqliteDb db(in(folder, DatabaseFile), key);
        Statement check(db, QStringLiteral("PRAGMA integrity_check"), false);
        int bytes = 0;
        const char* verdict = check.step() ? check.text(0, &bytes) : nullptr;
        // The first result row must read exactly ok; any other verdict, or none, keeps the copy.
        if (!verdict || QByteArray(verdict, bytes) != "ok")
            return false;
    } catch (const DbError&) {
        return false;
    }
    // The journal goes first; the return value reflects only the copy's removal.
    QFile::remove(compacted + QStringLiteral("-journal"));
    return QFile::remove(compacted);
}

void Maintenance::takeBackup(const QString& folder) {
    FaultInjection::checkpoint("backup");
    FileOps::copy(in(folder, DatabaseFile), in(folder, Backup));
}

void Maintenance::emptyTables(const QString& path, const QString& key) {
    std::unique_ptr<Database> d;
    try {
        d = DBEngine::OpenDatabase(path, key);
    } catch (const DbError&) {
        // Open or listing failures end the call quietly.
        return;
    }
    QStringList tables;
    try {
        tables = d->TableDefs();
    } catch (const DbError&) {
        return;
    }
    for (const QString& t : tables) {
        // Tables whose names start with MSys are skipped here and when rows are copied.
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
                                    const std::function<void(const QString&)>& report, BackupStep backup) {
    const QString db = in(folder, DatabaseFile);
    const QString oldData = in(folder, OldData);
    const QString newData = in(folder, NewData);
    const QString rebuilt = in(folder, Rebuilt);
    // Every file of the update holds every row: each gets the database's key, none goes without.
    const QString pwd = QStringLiteral(";pwd=") + password;
    try {
        if (backup == BackupStep::Take)
            takeBackup(folder);
        FaultInjection::checkpoint("remove leftovers");
        FileOps::removeIfExists(oldData);
        FileOps::removeIfExists(newData);
        FileOps::removeIfExists(rebuilt);
        // Taken after the leftovers are removed and before the export, so any change to the
        // database during the rebuild is caught at the final rename.
        const FileOps::Stamp was = FileOps::stamp(db);
        FaultInjection::checkpoint("export old data");
        // Flag 0 here, where the final compaction passes dbEncrypt; both strings carry the
        // password.
        DBEngine::CompactDatabase(db, oldData, pwd, 0, pwd);
        // The template goes straight to its own file: Pelmora.mdb stays in place until the end.
        FaultInjection::checkpoint("write template");
        Template::write(newData, password);
        FaultInjection::checkpoint("empty template");
        // Removes the rows the template ships with, so only the old file's rows end up in the new
        // one.
        emptyTables(newData, password);

        FaultInjection::checkpoint("copy rows");
        {
            auto old = DBEngine::OpenDatabase(oldData, password);
            // A table that cannot be copied stops the update: a database without its rows is no update.
            for (const QString& t : old->TableDefs()) {
                if (t.startsWith(QLatin1String("MSys")))
                    continue;
                // The old database writes into the template file, addressed by its bracketed path,
                // with one INSERT ... SELECT per table; a failing table throws and stops the
                // rebuild.
                old->Execute(QStringLiteral("Insert into ") + Database::bracketed(newData) +
                             QLatin1Char('.') + t + QStringLiteral(" select * from ") +
                             Database::bracketed(t));
            }
            old->Close();
        }
        FaultInjection::checkpoint("encrypt rebuilt file");
        DBEngine::CompactDatabase(newData, rebuilt, pwd, DBEngine::dbEncrypt, pwd);
        FaultInjection::checkpoint("flush rebuilt file");
        FileOps::sync(rebuilt);
        FaultInjection::checkpoint("replace database");
        FileOps::renameOverIfUnchanged(rebuilt, db, was);
    } catch (const DbError& e) {
        // Only DbError is caught; the rename is the last step, so the database file has not been
        // replaced.
        report(e.description());
        QFile::remove(rebuilt);
        QFile::remove(oldData);
        QFile::remove(newData);
        return false;
    }
    // The rebuilt file is already in place; the backup is kept.
    QFile::remove(oldData);
    QFile::remove(newData);
    return true;
}

} // namespace data
