// A file keyed by the master password: unlocking it (key derivation from the password over the file's
// salt, the open, the records window's load) at 10k and 100k records beside the same load on the
// built-in key; and re-keying 100k records beside the compaction of the same file (target <= 1.1 x).
#include "Figures.h"
#include "RawSqlite.h"
#include "app/Module1.h"
#include "data/KeyRing.h"
#include "data/Maintenance.h"
#include "data/SqliteDb.h"
#include "data/Template.h"
#include "windows/common/Forms.h"
#include "windows/records/Form1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using rawsqlite::check;

const QString BuiltIn = QStringLiteral("Bench key 2010");
const QString Password = QStringLiteral("bench master password");
constexpr double TargetRatio = 1.1;
QTemporaryDir* workDir = nullptr;

// The template with `total` Notes rows of ordinary sizes, on the built-in key.
void fill(const QString& path, int total) {
    data::Template::write(path, BuiltIn);
    sqlite3* db = rawsqlite::openKeyed(path, BuiltIn);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    const char* insert = "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, Note, pSubmit) "
                         "VALUES (?, ?, ?, ?, ?, ?, 0)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    static const char* const categories[] = {"Accounts", "Links", "Shortcuts", "Notes"};
    for (int i = 0; i < total; ++i) {
        const std::string n = std::to_string(i);
        const std::string description = "Record " + std::to_string(i * 7919 % total) + " of the bench";
        const std::string link = "https://www.example" + std::to_string(i % 997) + ".org/login/" + n;
        const std::string user = "user" + n + "@example.org";
        const std::string pwd = "Pw!" + std::to_string(i * 7919 % 100003);
        const std::string note = "A note of a typical length for record " + n + ", a few words.";
        sqlite3_bind_text(st, 1, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, categories[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, link.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, pwd.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, note.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
}

// A program folder per size and key: the same rows, on the built-in key or keyed by Password.
QString folder(int total, bool keyed) {
    static std::map<std::pair<int, bool>, QString> made;
    if (const auto it = made.find({total, keyed}); it != made.end())
        return it->second;
    const QString dir = workDir->filePath(QString::number(total) + (keyed ? QStringLiteral("k") : QString()));
    QDir().mkpath(dir);
    fill(dir + QStringLiteral("/Pelmora.mdb"), total);
    if (keyed) {
        data::KeyRing ring;
        ring.deriveWithNewSalt(Password);
        data::Maintenance::rekeyInPlace(dir, BuiltIn, ring.token(), QVariant());
    }
    made[{total, keyed}] = dir;
    return dir;
}

bool loadRecordsWindow() {
    Form1* form = forms::get<Form1>();
    form->show();
    QCoreApplication::processEvents();
    const bool shown = form->shownId() != 0;
    forms::dropAll();
    return shown;
}

// The records window's load on a file with the built-in key: the open and keying included.
void BM_BuiltInOpenAndLoad(benchmark::State& state) {
    Module1::AppPath = folder(int(state.range(0)), false);
    Module1::DbPassword = BuiltIn;
    for (auto _ : state) {
        if (!loadRecordsWindow())
            state.SkipWithError("no record shown");
    }
}

// The password typed: the key derived over the file's salt, the file opened with it, the records
// window loaded.
void BM_UnlockAndLoad(benchmark::State& state) {
    Module1::AppPath = folder(int(state.range(0)), true);
    data::KeyRing& ring = data::KeyRing::current();
    for (auto _ : state) {
        ring.forget();
        const QString path = Module1::appFile(Module1::DatabaseFile);
        ring.derive(Password, data::KeyRing::fileSalt(path));
        Module1::DbPassword = ring.token();
        { data::SqliteDb probe(path, ring.token()); }
        if (!loadRecordsWindow())
            state.SkipWithError("no record shown");
    }
}

// The key derivation alone.
void BM_Derive(benchmark::State& state) {
    const QByteArray salt(data::KeyRing::SaltBytes, '\x5a');
    data::KeyRing ring;
    for (auto _ : state)
        ring.derive(Password, salt);
}

// The whole file written under a new key (salt), flushed and renamed over; the key is derived
// beforehand, as the password dialog does before it starts.
void BM_Rekey(benchmark::State& state) {
    const QString dir = folder(int(state.range(0)), true);
    data::KeyRing& current = data::KeyRing::current();
    current.derive(Password, data::KeyRing::fileSalt(dir + QStringLiteral("/Pelmora.mdb")));
    for (auto _ : state) {
        state.PauseTiming();
        data::KeyRing next;
        next.deriveWithNewSalt(Password);
        state.ResumeTiming();
        data::Maintenance::rekeyInPlace(dir, current.token(), next.token(), QVariant());
        current.takeFrom(next);
    }
}

void BM_Compaction(benchmark::State& state) {
    const QString dir = folder(int(state.range(0)), true);
    data::KeyRing& current = data::KeyRing::current();
    current.derive(Password, data::KeyRing::fileSalt(dir + QStringLiteral("/Pelmora.mdb")));
    for (auto _ : state)
        data::Maintenance::compactInPlace(dir, current.token());
}

BENCHMARK(BM_Derive)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BuiltInOpenAndLoad)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(BM_UnlockAndLoad)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(BM_Compaction)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3);
BENCHMARK(BM_Rekey)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    benchmark::Initialize(&argc, argv);
    Figures reporter(Figures::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nreal ms, medians; unlock = key derivation + open + records window load\n");
    std::printf("key derivation alone: %.1f ms\n", reporter.ms("BM_Derive", 0));
    std::printf("%-8s %14s %12s %8s\n", "records", "built-in load", "unlock+load", "extra");
    for (int total : {10000, 100000}) {
        const double plain = reporter.ms("BM_BuiltInOpenAndLoad", total);
        const double keyed = reporter.ms("BM_UnlockAndLoad", total);
        std::printf("%-8d %14.1f %12.1f %8.1f\n", total, plain, keyed, keyed - plain);
    }
    const double rekey = reporter.ms("BM_Rekey", 100000);
    const double compaction = reporter.ms("BM_Compaction", 100000);
    const double ratio = rekey / compaction;
    std::printf(
        "re-key of 100000 records %.1f ms, compaction %.1f ms, re-key/compaction %.2f (target <= %.1f): "
        "%s\n",
        rekey, compaction, ratio, TargetRatio, verdict::judge(ratio <= TargetRatio));
    forms::dropAll();
    benchmark::Shutdown();
    return verdict::exitCode();
}
