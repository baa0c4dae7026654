// Merging two copies of a 100,000-record database that each took 1,000 changes of their own (edits,
// new records, deletions, and edits of the same records on both sides), beside a compaction of one of
// them in the same run. Target: the merge within twice the compaction's time. Exits non-zero on a miss
// or when the merge's result is not what the changes make.
#include "Figures.h"
#include "RawSqlite.h"
#include "data/Connection.h"
#include "data/Maintenance.h"
#include "data/Merge.h"
#include "data/Replica.h"
#include "data/SqliteDb.h"
#include "data/Template.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

using rawsqlite::check;

constexpr int Records = 100000;
constexpr int Edits = 700; // per side; the first Shared of them on the same records as the other side
constexpr int Shared = 50;
constexpr int Added = 200;   // per side
constexpr int Deleted = 100; // per side
constexpr double TargetRatio = 2.0;
const QString Key = QStringLiteral("bench key 2010");

QTemporaryDir* workDir = nullptr;

// The template with Records Notes rows of ordinary sizes, written without tracking: an earlier file
// after the version update, where no record has an identity yet.
void fillDatabase(const QString& path) {
    data::Template::write(path, Key);
    sqlite3* db = rawsqlite::openKeyed(path, Key);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    const char* insert = "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, Note, pSubmit) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    static const char* const categories[] = {"Accounts", "Links", "Shortcuts", "Notes"};
    for (int i = 0; i < Records; ++i) {
        const std::string n = std::to_string(i);
        const std::string description = "Record " + n + " of the benchmark";
        const std::string link = "https://www.example" + std::to_string(i % 997) + ".org/login/page" + n;
        const std::string user = "user" + n + "@example.org";
        const std::string pwd = "Pw!" + std::to_string(i * 7919 % 100003);
        const std::string note = "A note of a typical length for record " + n +
                                 ", with a few words about what the account or link is for.";
        sqlite3_bind_text(st, 1, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, categories[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, link.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, pwd.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, note.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 7, i % 2);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
}

// One side's changes through a connection of the program (tracked), as replica with its own records:
// side 0 edits every 61st record from the start, side 1 every 61st from the end (never the same
// ones), and both the first Shared of side 0's; each adds Added records and deletes Deleted of its own range.
void change(const QString& path, int side) {
    data::Replica::setId(side == 0 ? "aaaaaaaaaaaaaaaa" : "bbbbbbbbbbbbbbbb");
    data::Connection cn;
    cn.Open(data::ConnectionString::build(path, Key));
    data::SqliteDb& db = *cn.shared()->db;
    // The template's 16 records come first: the benchmark's records start after them.
    const auto id = [](int k) { return 17 + k; };
    db.exec(QStringLiteral("BEGIN"));
    data::Statement edit(db, QStringLiteral("UPDATE Notes SET Pwd = ? WHERE ID = ?"), true);
    for (int k = 0; k < Edits; ++k) {
        const int record = k < Shared || side == 0 ? id(k * 61) : id(Records - 1 - k * 61);
        edit.bind(1, QStringLiteral("changed on side %1").arg(side));
        edit.bind(2, record);
        edit.step();
        edit.reset();
    }
    data::Statement add(
        db, QStringLiteral("INSERT INTO Notes (Description, Category) VALUES (?, 'Accounts')"), true);
    for (int k = 0; k < Added; ++k) {
        add.bind(1, QStringLiteral("New %1 of side %2").arg(k).arg(side));
        add.step();
        add.reset();
    }
    data::Statement remove(db, QStringLiteral("DELETE FROM Notes WHERE ID = ?"), true);
    for (int k = 0; k < Deleted; ++k) {
        remove.bind(1, side == 0 ? id(Records / 2 + k * 3) : id(Records / 2 + 1 + k * 3));
        remove.step();
        remove.reset();
    }
    db.exec(QStringLiteral("COMMIT"));
}

struct Files {
    QString a; // Pelmora.mdb of its own folder: the compaction works on it in place
    QString b;
    QString base; // the database before each merge
};

const Files& files() {
    static Files f;
    if (f.a.isEmpty()) {
        const QString folder = workDir->filePath(QStringLiteral("merge"));
        QDir().mkpath(folder);
        f.a = folder + QStringLiteral("/Pelmora.mdb");
        f.b = workDir->filePath(QStringLiteral("Other.mdb"));
        f.base = workDir->filePath(QStringLiteral("Base.mdb"));
        fillDatabase(f.a);
        QFile::copy(f.a, f.b);
        change(f.a, 0);
        change(f.b, 1);
        QFile::copy(f.a, f.base);
    }
    return f;
}

void restore(const Files& f) {
    QFile::remove(f.a);
    QFile::copy(f.base, f.a);
}

// The other copy merged into the database: every iteration starts from the database before the merge.
void BM_Merge(benchmark::State& state) {
    const Files& f = files();
    data::MergeReport report;
    for (auto _ : state) {
        state.PauseTiming();
        restore(f);
        state.ResumeTiming();
        report = data::Merge::mergeInto(f.a, Key, f.b, Key);
    }
    // Side 1's edits of its own records, Shared records changed on both sides (side 1's later, so each
    // takes side 1's version and keeps side 0's), its new records and its deletions.
    const bool right = report.changed == Edits && report.keptTwice == Shared && report.added == Added &&
                       report.deleted == Deleted;
    if (!right) {
        state.SkipWithError("the merge did not take the other side's changes");
        std::printf("added %d, changed %d, deleted %d, kept twice %d\n", report.added, report.changed,
                    report.deleted, report.keptTwice);
    }
    state.counters["MB"] = double(QFile(f.a).size()) / 1e6;
}

// A compaction of the same database in place.
void BM_Compaction(benchmark::State& state) {
    const Files& f = files();
    restore(f);
    const QString folder = QFileInfo(f.a).path();
    for (auto _ : state)
        data::Maintenance::compactInPlace(folder, Key);
}

BENCHMARK(BM_Merge)->Arg(Records)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Compaction)->Arg(Records)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    workDir = &dir;
    Figures figures(Figures::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&figures);
    benchmark::Shutdown();
    const double merge = figures.ms("BM_Merge", Records);
    const double compaction = figures.ms("BM_Compaction", Records);
    const double ratio = merge / compaction;
    std::printf(
        "\nmerge of two copies of %d records with %d changes each: %.0f ms; compaction of one: %.0f ms; "
        "merge/compaction %.2f (target <= %.1f): %s\n",
        Records, Edits + Added + Deleted, merge, compaction, ratio, TargetRatio,
        verdict::judge(ratio <= TargetRatio));
    return verdict::exitCode();
}
