// libFuzzer target for the database file itself: any bytes, as a file without a key, go through the
// open (the schema check) and every recordset the program opens, and the table list of the update.
// A file either opens and reads, or fails with DbError; nothing else may happen. The first corpus
// folder gets the template as its first input.
#include "data/Connection.h"
#include "data/DBEngine.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Template.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace {

QString scratch() {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_dbfile-%1.db").arg(QString::number(::getpid()));
    return path;
}

// The template without a key and with small pages, so the first input stays small.
void writeFirstInput(const QString& folder) {
    const QString first = folder + QStringLiteral("/template.db");
    if (QFile::exists(first))
        return;
    const QString made = folder + QStringLiteral("/template.tmp");
    QFile::remove(made);
    data::Template::write(made, QString());
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(made).constData(), &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA page_size = 512; VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::rename(made, first);
}

const char* const Tables[] = {"Options", "Notes", "SubCategory", "FrmFill", "FrmFillFldsLbls"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if ((*argv)[i][0] != '-' && QDir((*argv)[i]).exists()) {
            writeFirstInput(QString::fromLocal8Bit((*argv)[i]));
            break;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QString path = scratch();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(bytes), qint64(size));
    }
    QFile::remove(path + QStringLiteral("-journal"));
    try {
        data::Connection cn;
        cn.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                data::ConnectionString::value(path) + QStringLiteral(";Jet OLEDB:Database Password="));
        for (const char* table : Tables) {
            try {
                data::Recordset rs;
                rs.Open(QStringLiteral("Select * from ") + QLatin1String(table), cn);
                for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                    for (int i = 0; i < rs.FieldCount(); ++i)
                        (void)rs.Fields(i).Value();
                }
                if (rs.FieldCount() > 1) {
                    rs.setSort(rs.Fields(1).Name());
                    (void)rs.RecordCount();
                }
            } catch (const data::DbError&) {
            }
        }
        cn.Close();
        auto d = data::DBEngine::OpenDatabase(path);
        (void)d->TableDefs();
    } catch (const data::DbError&) {
    }
    return 0;
}
