// The records window at 10k and 100k records: Load to the first record shown, and the recordset's open and
// sort under it, beside the floor: a raw sequential read of every column of every row of the same file
// through SQLCipher, keying included. Then one search keystroke. Ends with tables of the figures.
#include "Figures.h"
#include "RawSqlite.h"
#include "app/Module1.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/SqliteDb.h"
#include "data/Template.h"
#include "windows/common/Forms.h"
#include "windows/records/Form1.h"
#include "windows/records/RecordsList.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using rawsqlite::check;

const QString Password = QStringLiteral("Bench key 2010");
QTemporaryDir* workDir = nullptr;

const char* const words[] = {
    "acme",    "alpha",   "bank",    "beacon", "cable",  "cloud",  "credit", "daily",  "delta",  "design",
    "eagle",   "energy",  "film",    "forum",  "garden", "global", "health", "home",   "hotel",  "journal",
    "kitchen", "library", "mail",    "market", "media",  "music",  "news",   "office", "online", "photo",
    "portal",  "radio",   "river",   "school", "secure", "shop",   "social", "sport",  "store",  "travel",
    "video",   "water",   "weather", "web",    "world",  "zenith"};
const char* const categories[] = {"Accounts", "Links", "Shortcuts", "Notes"};

sqlite3* openKeyed(const QString& path) {
    // The program's own flags: one thread per handle, so no locking inside the engine.
    sqlite3* db = rawsqlite::openKeyed(path, Password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    // As the program does before keying: work run before may leave the upper vector state in use, which
    // halves the speed of the key derivation; the floor gets the same start.
    data::clearUpperVectorState();
    check(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), db,
          "first read");
    return db;
}

// Every column of every row, in description order; returns the row count.
int orderedRead(sqlite3* db) {
    const char* sql = "SELECT * FROM Notes ORDER BY Description";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
    const int n = sqlite3_column_count(st);
    int rows = 0;
    sqlite3_int64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            sum += sqlite3_column_bytes(st, i);
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

// Every column of every row in table order, each read as the recordset reads it (integers as integers,
// text as text); returns the row count.
int sequentialRead(sqlite3* db) {
    const char* sql = "SELECT * FROM Notes";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
    const int n = sqlite3_column_count(st);
    std::vector<bool> integer(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        const char* declared = sqlite3_column_decltype(st, i);
        integer[size_t(i)] =
            declared && (std::string(declared) == "INTEGER" || std::string(declared) == "BOOLEAN");
    }
    int rows = 0;
    sqlite3_int64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            if (integer[size_t(i)]) {
                sum += sqlite3_column_int64(st, i);
            } else if (const unsigned char* text = sqlite3_column_text(st, i)) {
                benchmark::DoNotOptimize(text);
                sum += sqlite3_column_bytes(st, i); // a Null has no length to read
            }
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

// A program folder whose database holds `total` records; one record, sorting near the middle, carries
// the word the keystroke benchmark looks for.
QString programFolder(int total) {
    static std::map<int, QString> made;
    if (const auto it = made.find(total); it != made.end())
        return it->second;
    const QString folder = workDir->filePath(QString::number(total));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Pelmora.mdb");
    data::Template::write(path, Password);
    sqlite3* db = openKeyed(path);
    check(sqlite3_exec(db, "DELETE FROM Notes; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    const char* insert =
        "INSERT INTO Notes (Description, Category, SubCategory, Link, Note, UserID, Pwd, pSubmit) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 0)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    std::mt19937 rng{unsigned(total)};
    const auto word = [&rng] { return std::string(words[rng() % std::size(words)]); };
    for (int i = 0; i < total; ++i) {
        std::string description = word() + ' ' + word() + ' ' + std::to_string(rng() % 100000);
        description[0] = char(description[0] - 'a' + 'A');
        if (i == total / 3)
            description = "Market Quorvale Archive"; // sorts near the middle
        const std::string category = categories[rng() % 4];
        const std::string link = "https://www." + word() + ".example/" + word();
        const std::string note = word() + ' ' + word() + ' ' + word() + " and " + word() + '.';
        const std::string user = word() + std::to_string(i);
        sqlite3_bind_text(st, 1, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, category.c_str(), -1, SQLITE_TRANSIENT);
        if (category == "Links")
            sqlite3_bind_text(st, 3, "News", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 3);
        sqlite3_bind_text(st, 4, link.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, note.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, user.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, "pw", -1, SQLITE_STATIC);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    made[total] = folder;
    return folder;
}

void useFolder(int total) {
    Module1::AppPath = programFolder(total);
    Module1::DbPassword = Password;
}

void BM_RawOrderedRead(benchmark::State& state) {
    const int total = int(state.range(0));
    useFolder(total);
    sqlite3* db = openKeyed(Module1::appFile(Module1::DatabaseFile));
    for (auto _ : state)
        benchmark::DoNotOptimize(orderedRead(db));
    sqlite3_close_v2(db);
}

// The same read from a closed file: opening and keying included, as a window's load must.
void BM_RawOpenAndOrderedRead(benchmark::State& state) {
    useFolder(int(state.range(0)));
    for (auto _ : state) {
        sqlite3* db = openKeyed(Module1::appFile(Module1::DatabaseFile));
        benchmark::DoNotOptimize(orderedRead(db));
        sqlite3_close_v2(db);
    }
}

// The floor: what any reader of the whole table must do, from the closed file (open, key, read).
void BM_Floor(benchmark::State& state) {
    const int total = int(state.range(0));
    useFolder(total);
    for (auto _ : state) {
        sqlite3* db = openKeyed(Module1::appFile(Module1::DatabaseFile));
        if (sequentialRead(db) != total)
            state.SkipWithError("row count");
        sqlite3_close_v2(db);
    }
}

// The floor's read alone, on a file already open and keyed.
void BM_FloorReadOnly(benchmark::State& state) {
    const int total = int(state.range(0));
    useFolder(total);
    sqlite3* db = openKeyed(Module1::appFile(Module1::DatabaseFile));
    for (auto _ : state)
        if (sequentialRead(db) != total)
            state.SkipWithError("row count");
    sqlite3_close_v2(db);
}

// The window's recordset from the closed file: its connection opened (and keyed), "Select * from Notes"
// read, and with `sorted` the Description sort the window asks for. Releasing it is left out, as the
// floor keeps no rows.
void recordset(benchmark::State& state, bool sorted) {
    const int total = int(state.range(0));
    useFolder(total);
    for (auto _ : state) {
        auto cn = std::make_unique<data::Connection>();
        auto rs = std::make_unique<data::Recordset>();
        cn->Open(Module1::connectionString());
        rs->setCursorLocation(data::Recordset::adUseClient);
        rs->Open(QStringLiteral("Select * from Notes"), *cn);
        if (sorted)
            rs->setSort(QStringLiteral("Description"));
        if (rs->RecordCount() != total)
            state.SkipWithError("row count");
        state.PauseTiming();
        rs.reset();
        cn.reset();
        state.ResumeTiming();
    }
}
void BM_RecordsetOpen(benchmark::State& state) {
    recordset(state, false);
}
void BM_RecordsetOpenSort(benchmark::State& state) {
    recordset(state, true);
}

// After a rename, a new record or a delete the window orders its records again and fills the list anew:
// the sort, the entries and the description box's reset, on the window's own list model.
void BM_ListRefill(benchmark::State& state) {
    const int total = int(state.range(0));
    useFolder(total);
    data::Connection cn;
    cn.Open(Module1::connectionString());
    RecordsList list;
    QComboBox combo;
    combo.setEditable(true);
    combo.setModel(&list);
    list.load(cn, QString());
    for (auto _ : state) {
        list.refill();
        if (combo.count() != total)
            state.SkipWithError("entry count");
    }
}

// From the window's creation (its load opens the data and shows the first record) to its first paint.
void BM_RecordsWindowLoad(benchmark::State& state) {
    useFolder(int(state.range(0)));
    for (auto _ : state) {
        Form1* form = forms::get<Form1>();
        form->show();
        QCoreApplication::processEvents();
        if (form->shownId() == 0)
            state.SkipWithError("no record shown");
        state.PauseTiming();
        forms::dropAll();
        state.ResumeTiming();
    }
}

// The untimed typing before each timed change costs far more than the change itself, so these run a
// fixed number of times.
// One change of the search box's text: the search and the record shown. `before` is typed (and searched)
// first, untimed; then `typed` is added to it.
void keystroke(benchmark::State& state, const QString& before, const QString& typed) {
    useFolder(int(state.range(0)));
    Form1* form = forms::get<Form1>();
    form->show();
    QCoreApplication::processEvents();
    form->TextSearch->show();
    for (auto _ : state) {
        state.PauseTiming();
        form->TextSearch->clear();
        for (const QChar c : before)
            form->TextSearch->insert(QString(c));
        state.ResumeTiming();
        form->TextSearch->insert(typed);
    }
    forms::dropAll();
}

// Typing on: the last letter of a word held by one record a third of the way down.
void BM_SearchKeystroke(benchmark::State& state) {
    keystroke(state, QStringLiteral("quorval"), QStringLiteral("e"));
}
// Typing on after the text already matched nothing.
void BM_SearchKeystrokeNoMatch(benchmark::State& state) {
    keystroke(state, QStringLiteral("qxz"), QStringLiteral("j"));
}
// The whole word pasted into the empty box: a search from the first record.
void BM_SearchPasted(benchmark::State& state) {
    keystroke(state, QString(), QStringLiteral("quorvale"));
}
// Pasted text that no record holds: every record is looked at.
void BM_SearchPastedNoMatch(benchmark::State& state) {
    keystroke(state, QString(), QStringLiteral("qxzj"));
}

// One letter typed into the description box, whose completer looks through every entry.
void BM_DescriptionTyped(benchmark::State& state) {
    useFolder(int(state.range(0)));
    Form1* form = forms::get<Form1>();
    form->show();
    QCoreApplication::processEvents();
    QLineEdit* box = form->ComboDescription->lineEdit();
    box->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        box->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
        QCoreApplication::sendEvent(box, &press);
        QCoreApplication::processEvents();
    }
    forms::dropAll();
}

// Five repetitions and their median: the machine is shared, and a 100k load is a few hundred ms.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Floor)->Apply(sizes);
BENCHMARK(BM_FloorReadOnly)->Apply(sizes);
BENCHMARK(BM_RecordsetOpen)->Apply(sizes);
BENCHMARK(BM_RecordsetOpenSort)->Apply(sizes);
BENCHMARK(BM_RecordsWindowLoad)->Apply(sizes);
BENCHMARK(BM_ListRefill)->Apply(sizes);
BENCHMARK(BM_RawOrderedRead)->Apply(sizes);
BENCHMARK(BM_RawOpenAndOrderedRead)->Apply(sizes);
BENCHMARK(BM_SearchKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SearchKeystrokeNoMatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SearchPasted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_SearchPastedNoMatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_DescriptionTyped)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    benchmark::Initialize(&argc, argv);
    Figures reporter(Figures::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto figure = [&reporter](const char* name, int total) { return reporter.ms(name, total); };
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : std::nan(""); };
    std::printf("\nCPU ms per load, medians of 5; floor = open, key and read every column of every row\n");
    std::printf("%-8s %9s %9s %9s %10s %9s %10s %12s %9s\n", "records", "read", "floor", "rs open",
                "open+sort", "load", "open/flr", "open+srt/flr", "load/flr");
    for (int total : {10000, 100000}) {
        const double floor = figure("BM_Floor", total);
        const double open = figure("BM_RecordsetOpen", total);
        const double sorted = figure("BM_RecordsetOpenSort", total);
        const double load = figure("BM_RecordsWindowLoad", total);
        std::printf("%-8d %9.1f %9.1f %9.1f %10.1f %9.1f %10.2f %12.2f %9.2f\n", total,
                    figure("BM_FloorReadOnly", total), floor, open, sorted, load, ratio(open, floor),
                    ratio(sorted, floor), ratio(load, floor));
    }
    std::printf("%-8s %9.1f %9.1f %9.1f %10.1f %9.1f   (100k / 10k)\n", "growth",
                ratio(figure("BM_FloorReadOnly", 100000), figure("BM_FloorReadOnly", 10000)),
                ratio(figure("BM_Floor", 100000), figure("BM_Floor", 10000)),
                ratio(figure("BM_RecordsetOpen", 100000), figure("BM_RecordsetOpen", 10000)),
                ratio(figure("BM_RecordsetOpenSort", 100000), figure("BM_RecordsetOpenSort", 10000)),
                ratio(figure("BM_RecordsWindowLoad", 100000), figure("BM_RecordsWindowLoad", 10000)));
    std::printf(
        "target at 100000: load <= 1.5 x floor: %s; load growth from 10k <= about 12 x (shown)\n",
        verdict::judge(ratio(figure("BM_RecordsWindowLoad", 100000), figure("BM_Floor", 100000)) <= 1.5));
    std::printf(
        "sort and list fill again (after a rename, New or Delete): %.1f ms at 10000, %.1f ms at 100000\n",
        figure("BM_ListRefill", 10000), figure("BM_ListRefill", 100000));

    std::printf("\n%-8s %14s %16s %13s %13s %13s %13s %13s\n", "records", "ORDER BY ms", "open+ORDER BY ms",
                "keystroke ms", "no match ms", "pasted ms", "pasted none", "desc. typed");
    for (int total : {10000, 100000}) {
        std::printf("%-8d %14.1f %16.1f %13.3f %13.3f %13.3f %13.3f %13.3f\n", total,
                    figure("BM_RawOrderedRead", total), figure("BM_RawOpenAndOrderedRead", total),
                    figure("BM_SearchKeystroke", total), figure("BM_SearchKeystrokeNoMatch", total),
                    figure("BM_SearchPasted", total), figure("BM_SearchPastedNoMatch", total),
                    figure("BM_DescriptionTyped", total));
    }
    std::printf("target at 100000: keystroke <= 2 ms: %s\n",
                verdict::judge(figure("BM_SearchKeystroke", 100000) <= 2));
    benchmark::Shutdown();
    return verdict::exitCode();
}
