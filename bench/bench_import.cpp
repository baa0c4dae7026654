// Importing a browser's CSV export of 10,000 and 100,000 logins into a new database, beside a plain
// prepared-statement loop through the SQLCipher API that adds the same rows to the same table in one
// transaction. Exits non-zero when 10,000 rows take more than a second or a check fails.
#include "Figures.h"
#include "data/Connection.h"
#include "data/SqliteDb.h"
#include "data/Template.h"
#include "transfer/CsvReader.h"
#include "transfer/ImportFormats.h"
#include "transfer/Importer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

namespace {

// Encrypts every database the import and the plain loop write.
const QString Password = QStringLiteral("Bench key 2010");
// Set by check; main returns 1 when it is set.
bool checksFailed = false;

// Records the failure and carries on, so the bench still finishes and prints its table.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        checksFailed = true;
    }
}

// A Chromium-family export of n logins, with quoted fields, commas and line breaks in notes.
QByteArray exportOf(int n) {
    // The header is row 0 of the CSV, which the plain loop skips.
    QByteArray out = "name,url,username,password,note\r\n";
    // Reserves about 96 bytes a row, so 100,000 rows do not keep reallocating.
    out.reserve(n * 96);
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        out += "Site " + k + ",https://site" + k + ".example.com/login,user" + k + "@example.com,\"p,w\"\"" +
               k + "\",\"note " + k + "\r\nsecond line\"\r\n";
    }
    return out;
}

int notesCount(data::SqliteDb& db) {
    data::Statement s(db, QStringLiteral("SELECT count(*) FROM Notes"), false);
    // -1 when the count query gives no row.
    return s.step() ? int(s.int64(0)) : -1;
}

void BM_Import(benchmark::State& state) {
    const int n = int(state.range(0));
    const QByteArray bytes = exportOf(n);
    // Each iteration gets an untimed new folder and template, so every import goes into an empty
    // Notes table.
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Pelmora.mdb"));
        data::Template::write(path, Password);
        data::Connection cn;
        cn.Open(data::ConnectionString::build(path, Password));
        data::SqliteDb& db = *cn.shared()->db;
        // Counted first, so the check compares the growth and not the total.
        const int before = notesCount(db);
        state.ResumeTiming();

        transfer::ImportFile file;
        QString error;
        // Parsing, planning and writing are all timed, as a user's import does all three.
        const bool read = transfer::readImportFile(bytes, &file, &error);
        const transfer::ImportPlan plan = transfer::planImport(db, file.records);
        const int added = transfer::writeImport(db, file.records, plan, true);

        state.PauseTiming();
        // Untimed: the import must report n rows and Notes must have grown by n.
        check(read && added == n && notesCount(db) == before + n, "every row of the export was added");
        state.ResumeTiming();
    }
    // Rows per second appear beside the time.
    state.SetItemsProcessed(state.iterations() * n);
}

// The same rows into the same table, straight through the engine's API: the floor for any import.
void BM_PlainSqlite(benchmark::State& state) {
    const int n = int(state.range(0));
    const QByteArray bytes = exportOf(n);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Pelmora.mdb"));
        data::Template::write(path, Password);
        sqlite3* db = nullptr;
        // Open and key results are not tested; a failure there shows up as a failed commit or a
        // short count in the check below.
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray key = Password.toUtf8();
        sqlite3_key(db, key.constData(), int(key.size()));
        state.ResumeTiming();

        // The rows are read by the same CSV reader; only the writing differs.
        QString text, error;
        QList<transfer::CsvRow> rows;
        const bool read =
            transfer::decodeText(bytes, &text, &error) && transfer::readCsv(text, &rows, &error);
        // One immediate transaction takes the write lock at once and commits all rows together.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, Note, pSubmit) "
                           "VALUES (?, 'Accounts', ?, ?, ?, ?, 0)",
                           -1, &st, nullptr);
        int added = 0;
        // Starts at 1 to skip the header row.
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QStringList& f = rows.at(r).fields;
            // Fields 0 to 4 bind to Description, Link, UserID, Pwd and Note; Category and pSubmit
            // are fixed in the SQL.
            for (int c = 0; c < 5; ++c) {
                const QByteArray v = f.at(c).toUtf8();
                sqlite3_bind_text(st, c + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            if (sqlite3_step(st) == SQLITE_DONE)
                ++added;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        const bool committed = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;

        state.PauseTiming();
        check(read && committed && added == n, "the plain loop added every row");
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Three iterations of each size, in wall-clock time, since each one writes a whole new database.
BENCHMARK(BM_Import)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainSqlite)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Real-time figures, matching UseRealTime on both benches.
    Figures figures(Figures::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();

    std::printf("\nrows      import (ms)   plain sqlite3 loop (ms)\n");
    // A bench that did not run prints as nan, and ms counts it as a fault.
    for (int n : {10000, 100000})
        std::printf("%-9d %11.0f   %23.0f\n", n, figures.ms("BM_Import", n), figures.ms("BM_PlainSqlite", n));
    const double tenThousand = figures.ms("BM_Import", 10000);
    if (tenThousand <= 0) {
        std::fprintf(stderr, "importing 10,000 rows did not run\n");
        return 1;
    }
    // The one judged target: 10,000 rows imported within a second.
    if (tenThousand > 1000) {
        std::fprintf(stderr, "importing 10,000 rows took %.0f ms: the target is 1000 ms\n", tenThousand);
        return 1;
    }
    // The check failures decide the exit code once the target is met.
    return checksFailed ? 1 : 0;
}
