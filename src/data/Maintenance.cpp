#include "data/Maintenance.h"

#include "data/DBEngine.h"
#include "data/DbError.h"
#include "data/FaultInjection.h"
#include "data/FileOps.h"
#include "data/Template.h"

#include <QFile>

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
    FaultInjection::checkpoint("compact");
    DBEngine::CompactDatabase(db, compacted, pwd, DBEngine::dbEncrypt, pwd);
    try {
        FaultInjection::checkpoint("flush compacted copy");
        FileOps::sync(compacted);
        FaultInjection::checkpoint("replace database");
        FileOps::renameOver(compacted, db);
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
        FileOps::copy(db, in(folder, Backup));
        FaultInjection::checkpoint("remove leftovers");
        FileOps::removeIfExists(oldData);
        FileOps::removeIfExists(newData);
        FileOps::removeIfExists(rebuilt);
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
        FileOps::setMode(rebuilt, FileOps::mode(db)); // the template's file is private; keep the user's mode
        FaultInjection::checkpoint("flush rebuilt file");
        FileOps::sync(rebuilt);
        FaultInjection::checkpoint("replace database");
        FileOps::renameOver(rebuilt, db);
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
