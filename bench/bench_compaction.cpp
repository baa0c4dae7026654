// Compaction of a 100,000-record database in place beside the sqlcipher shell exporting the same file
// (ATTACH ... KEY ...; SELECT sqlcipher_export(...)), then the second start of the program up to the
// moment Form2 is loaded, with the splash slide timed on its own. Prints the ratio ours/shell.
#include "Figures.h"
#include "RawSqlite.h"
#include "app/Main.h"
#include "app/Module1.h"
#include "data/Maintenance.h"
#include "data/Template.h"
#include "platform/DoEvents.h"
#include "windows/common/Forms.h"
#include "windows/login/Form2.h"
#include "windows/startup/Form3.h"
#include "windows/startup/ScreenTwips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using rawsqlite::check;

// Rows that fillDatabase writes; the summary line prints the same number.
constexpr int Records = 100000;
// Pass mark for ours/shell in printSummary: 600 ms against 520 ms gives 1.15 and passes, while 640
// ms against 520 ms gives 1.23, misses and counts a fault.
constexpr double TargetRatio = 1.2;
const QString Key = QStringLiteral("bench key 2010");

// Points at main's QTemporaryDir and is set before any benchmark runs; compactionFolder and
// startFolder dereference it, so neither may be called earlier.
QTemporaryDir* workDir = nullptr;

// The template with Records Notes rows of ordinary sizes, encrypted with Key.
void fillDatabase(const QString& path) {
    // The template makes the encrypted file with its tables; the rows then go in through direct
    // engine calls rather than the program's data layer.
    data::Template::write(path, Key);
    sqlite3* db = rawsqlite::openKeyed(path, Key);
    // One transaction around all inserts, so the 100,000 rows are committed once rather than each
    // as its own transaction.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    const char* insert =
        "INSERT INTO Notes (Description, Category, SubCategory, Link, UserID, Pwd, Note, pSubmit) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    static const char* const categories[] = {"Accounts", "Links", "Shortcuts", "Notes"};
    for (int i = 0; i < Records; ++i) {
        const std::string n = std::to_string(i);
        const std::string description = "Record " + n + " of the benchmark";
        // i % 997 spreads the links over 997 hosts: i = 1000 gives example3 with page1000.
        const std::string link = "https://www.example" + std::to_string(i % 997) + ".org/login/page" + n;
        const std::string user = "user" + n + "@example.org";
        // i * 7919 stays below the int limit for every i under Records (99,999 * 7919 is about 792
        // million); i = 2 gives Pw!15838.
        const std::string pwd = "Pw!" + std::to_string(i * 7919 % 100003);
        const std::string note = "A note of a typical length for record " + n +
                                 ", with a few words about what the account or link is for.";
        // SQLITE_TRANSIENT makes the engine copy each string, because the std::string locals end
        // with this iteration; the category literals live on, so SQLITE_STATIC suffices for them.
        sqlite3_bind_text(st, 1, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, categories[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_null(st, 3);
        sqlite3_bind_text(st, 4, link.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, pwd.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, note.c_str(), -1, SQLITE_TRANSIENT);
        // pSubmit alternates 0 and 1 by parity.
        sqlite3_bind_int(st, 8, i % 2);
        // check also accepts SQLITE_DONE, so a finished insert passes; any other code throws with
        // the engine's message and ends the set-up.
        check(sqlite3_step(st), db, "insert");
        // Reset lets the one prepared statement run again; the next iteration's binds replace
        // these.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
}

// Filled once and cached in the static: an empty folder string means not made yet. Both compaction
// benches and startFolder share this database.
QString compactionFolder() {
    static QString folder;
    if (folder.isEmpty()) {
        folder = workDir->filePath(QStringLiteral("compaction"));
        QDir().mkpath(folder);
        fillDatabase(folder + QStringLiteral("/Pelmora.mdb"));
    }
    return folder;
}

// Pelmora.mdb compacted into PelmoraC.mdb, flushed and renamed over it: the program's compaction.
void CompactInPlace(benchmark::State& state) {
    // Called before the loop, so filling the 100,000 rows is never timed.
    const QString folder = compactionFolder();
    // Every iteration compacts the file the previous one left, so only the first works on the
    // freshly filled database.
    for (auto _ : state)
        data::Maintenance::compactInPlace(folder, Key);
    // File size after the last compaction, in millions of bytes: 48,000,000 bytes shows as 48.0.
    state.counters["MB"] = double(QFileInfo(folder + QStringLiteral("/Pelmora.mdb")).size()) / 1e6;
}

// The same export by the sqlcipher shell into a new file, which is then deleted.
void SqlcipherShellExport(benchmark::State& state) {
    const QString folder = compactionFolder();
    const QString out = folder + QStringLiteral("/ShellExport.mdb");
    const QString database = folder + QStringLiteral("/Pelmora.mdb");
    // The path goes single-quoted on the shell's command line; the SQL below reaches the shell on
    // its standard input.
    const std::string command = "sqlcipher '" + database.toStdString() + "'";
    // Keys the main database, attaches the output file under the same key, exports every table
    // into it and detaches, so the output is complete when the shell exits.
    const std::string sql = "PRAGMA key = '" + Key.toStdString() + "';\nATTACH DATABASE '" +
                            out.toStdString() + "' AS exported KEY '" + Key.toStdString() +
                            "';\nSELECT sqlcipher_export('exported');\nDETACH DATABASE exported;\n";
    for (auto _ : state) {
        // The shell's process start is inside the timed region, so its start-up counts against it
        // as ours counts opening the file.
        FILE* shell = popen(command.c_str(), "w");
        if (!shell) {
            state.SkipWithError("cannot start the sqlcipher shell");
            break;
        }
        std::fputs(sql.c_str(), shell);
        // pclose waits for the shell to exit; a non-zero status or no output file stops the bench
        // with an error, which Reporter turns into a fault.
        if (pclose(shell) != 0 || !QFile::exists(out)) {
            state.SkipWithError("the sqlcipher shell failed");
            break;
        }
        // Removing the export is untimed and lets the next ATTACH create a new file rather than
        // reopen one that already holds the tables.
        state.PauseTiming();
        QFile::remove(out);
        state.ResumeTiming();
    }
}

// A program folder whose database was made by an earlier start.
QString startFolder() {
    // Made once: a copy of the compacted database in its own folder, with the program pointed at
    // that folder, so Main finds a database there as on any start after the first.
    static QString folder;
    if (folder.isEmpty()) {
        folder = workDir->filePath(QStringLiteral("start"));
        QDir().mkpath(folder);
        QFile::copy(compactionFolder() + QStringLiteral("/Pelmora.mdb"),
                    folder + QStringLiteral("/Pelmora.mdb"));
        Module1::setProgramFolderForTesting(folder);
    }
    return folder;
}

// Undone between iterations, outside the clock: every form closed, any end request cleared and
// read-only mode off, so each iteration starts like a fresh run.
void resetProgram() {
    forms::dropAll();
    Module1::clearEndRequest();
    Module1::ReadOnlyMode = false;
}

// Main on a second start: folders, key, splash slide, Form2's load with the version check.
void SecondStartToForm2Loaded(benchmark::State& state) {
    startFolder();
    for (auto _ : state) {
        state.PauseTiming();
        resetProgram();
        state.ResumeTiming();
        // Anything but Running with Form2 loaded stops the bench with an error rather than timing
        // a start that went wrong.
        if (Module1::Main() != Module1::StartResult::Running || !forms::isLoaded<Form2>()) {
            state.SkipWithError("the start did not end with Form2 loaded");
            break;
        }
    }
}

// The splash alone: shown centred, then 100 twips a step with 10 ms waits until it is off the screen.
void SplashSlide(benchmark::State& state) {
    // Keeps only the last iteration's count of steps, shown as the moves counter.
    int moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetProgram();
        state.ResumeTiming();
        Form3* splash = forms::get<Form3>();
        splash->show();
        // Lets the splash be shown and painted before the slide starts, so the slide alone is
        // timed.
        platform::doEvents();
        moves = splash->slideOff(screenHeightTwips(), [] { platform::Sleep(10); });
    }
    state.counters["moves"] = moves;
}

// The second start without the slide: what is left once the splash has gone.
void SecondStartWithoutSlide(benchmark::State& state) {
    startFolder();
    for (auto _ : state) {
        state.PauseTiming();
        resetProgram();
        state.ResumeTiming();
        // Sets what Main would set before Form2 (folder and password), then loads Form2 directly,
        // skipping the splash.
        Module1::AppPath = startFolder();
        Module1::DbPassword = Module1::databasePassword();
        forms::get<Form2>();
        platform::doEvents();
    }
}

// UseRealTime because the shell export runs in another process, whose work the bench's own CPU
// time would not include; MinTime(5) keeps each repeating for at least five seconds.
BENCHMARK(CompactInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(SqlcipherShellExport)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
// Fixed iteration counts: each start closes and reloads forms, so ten runs give the mean without a
// long time-based run.
BENCHMARK(SecondStartToForm2Loaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(SplashSlide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(SecondStartWithoutSlide)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The console output as usual, plus each result's real time for the ratio line.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Colour only when standard output is a terminal.
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        verdict::noteErrors(runs);
        // Keyed by function name alone, because none of these benches takes an argument; the time
        // arrives in the run's unit, so 612 in milliseconds becomes 612 * 1e3 / 1e3 = 612 ms.
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                ms_[r.run_name.function_name] =
                    r.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }

    void printSummary() const {
        const auto ours = ms_.find("CompactInPlace");
        const auto shell = ms_.find("SqlcipherShellExport");
        if (ours != ms_.end() && shell != ms_.end()) {
            // Lower is better for us: ours 600 ms and shell 500 ms give 1.20, exactly the target,
            // and pass.
            const double ratio = ours->second / shell->second;
            std::printf("\ncompaction of %d records: ours %.1f ms, sqlcipher shell %.1f ms, ours/shell %.2f "
                        "(target <= %.1f): %s\n",
                        Records, ours->second, shell->second, ratio, TargetRatio,
                        verdict::judge(ratio <= TargetRatio));
        } else {
            // Counts a fault, so the exit code is non-zero even though no ratio could be judged.
            verdict::fault("the compaction or the sqlcipher shell's export did not run");
        }
        const auto start = ms_.find("SecondStartToForm2Loaded");
        const auto slide = ms_.find("SplashSlide");
        // Screen size is printed because the slide's length follows the screen height.
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        // Informational only: the start and slide figures are not judged against a target.
        if (start != ms_.end() && slide != ms_.end())
            std::printf("screen %d x %d pixels; second start to Form2 loaded: %.1f ms, of which the splash "
                        "slide %.1f ms (%.1f ms "
                        "without it)\n",
                        screen.width(), screen.height(), start->second, slide->second,
                        start->second - slide->second);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> ms_;
};

} // namespace

int main(int argc, char** argv) {
    // Offscreen by default so the bench runs without a display; a platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before QApplication and every benchmark, so any code reading it sees Key from the start.
    qputenv("PELMORA_DB_PASSWORD", Key.toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // An unknown argument ends the run with exit code 1 before anything is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Lives until main returns, so workDir stays valid through all benchmarks and the summary; the
    // folder is removed at the end.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    workDir = &dir;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    // Forms are closed while QApplication still exists, before the benchmark library shuts down.
    forms::dropAll();
    benchmark::Shutdown();
    return verdict::exitCode();
}
