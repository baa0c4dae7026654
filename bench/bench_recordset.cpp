// Recordset open + sort, filter and find beside the same reads made directly through SQLCipher, on one
// encrypted file of 10k and one of 100k Notes rows; the open and sort also beside the plain sequential
// read of every row, its floor. Ends with a table of the ratios ours/raw.
#include "Figures.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Template.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The one key for every file: Template::write encrypts with it, RawDb keys its handle with it, and
// connectionString hands it to the Connection, so both sides open the same file.
const QString Password = QStringLiteral("Bench key 2010");
// Only the few descriptions that sort last hold this word, so a forward Find walks nearly every row.
constexpr const char* RareWord = "quorvale";
// Each begins with "Zythum", which sorts after every first word, so the Description sort puts
// these rows last; each also contains RareWord apart from its case.
const char* const rareDescriptions[] = {"Zythum Quorvale Archive", "Zythum Quorvale Backup",
                                        "Zythum Quorvale Mirror"};
// Three rows. The count both spaces the rare rows through the table and is the exact row count
// RawLike expects.
constexpr int RareRows = int(std::size(rareDescriptions));

// Set by main before any benchmark runs, and it lives until main returns; notesDatabase
// dereferences it without checking.
QTemporaryDir* workDir = nullptr;

// First words: plain ASCII, none sorting at or after "zy", so the rare rows stay last.
const char* const firstWords[] = {
    "acme",    "alpha",  "amazon",    "apple",   "archive",  "atlas",    "bank",    "beacon", "blue",
    "book",    "bright", "budget",    "cable",   "calendar", "camera",   "canvas",  "car",    "cloud",
    "club",    "coffee", "credit",    "daily",   "data",     "delta",    "dental",  "design", "digital",
    "drive",   "eagle",  "east",      "echo",    "energy",   "express",  "family",  "fast",   "film",
    "finance", "first",  "fitness",   "forum",   "garden",   "global",   "gold",    "green",  "health",
    "home",    "hotel",  "insurance", "journal", "kitchen",  "lake",     "library", "light",  "local",
    "mail",    "market", "media",     "metro",   "music",    "national", "net",     "news",   "north",
    "office",  "online", "open",      "park",    "photo",    "pizza",    "planet",  "post",   "power",
    "prime",   "radio",  "river",     "school",  "secure",   "shop",     "smart",   "social", "solar",
    "sport",   "star",   "store",     "sun",     "tax",      "tech",     "travel",  "union",  "united",
    "valley",  "video",  "vista",     "water",   "weather",  "web",      "west",    "world",  "yellow",
    "zenith",  "zone",
};
// Later words may carry accents and digits, as typed descriptions do.
const char* const laterWords[] = {
    "account", "app",    "blog",    "café",   "center",  "club",  "co",      "company", "corner",
    "desk",    "direct", "forum",   "group",  "guide",   "hub",   "inc",     "info",    "login",
    "ltd",     "mail",   "network", "online", "page",    "plus",  "portal",  "pro",     "señal",
    "service", "shop",   "site",    "space",  "station", "store", "support", "systems", "über",
    "tools",   "tv",     "2",       "24",     "365",     "one",   "x",       "home",    "work",
};
const char* const linkSubcategories[] = {"News",        "Weather",           "Religion", "Radio Stations",
                                         "TV Stations", "Software Download", "Business"};
const char* const shortcutSubcategories[] = {"Applications", "Folders", "Windows Applications", "Files",
                                             "System"};

// SQLITE_ROW and SQLITE_DONE pass as well as SQLITE_OK, so one helper can wrap sqlite3_step as
// well as open, bind and exec. Any other code throws, naming `what`, and guarded turns that into a
// skipped benchmark.
void check(int rc, sqlite3* db, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

// A keyed handle whose key has already been checked, so key derivation stays out of the timing (as it
// does for the Connection).
class RawDb {
public:
    explicit RawDb(const QString& path) {
        const QByteArray file = path.toUtf8();
        // The program's own flags: one thread per handle, so no locking inside the engine.
        check(sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              db_, "open");
        const QByteArray key = Password.toUtf8();
        check(sqlite3_key(db_, key.constData(), int(key.size())), db_, "key");
        // sqlite3_key by itself reads nothing. This first read is where a wrong key fails and
        // throws, so the failure happens here and not inside a timed loop.
        check(sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), db_,
              "first read");
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    // Copying is removed so each handle is closed once, by its own destructor.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    sqlite3* handle() const { return db_; }
    // The statement text serves as the error label, so a failure names the SQL that failed.
    void exec(const char* sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql); }

private:
    sqlite3* db_ = nullptr;
};

// Steps every row of sql and reads each column as its declared type asks; returns the row count.
int readAll(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
    const int n = sqlite3_column_count(st);
    // The kinds are decided once per statement from the declared types, so the row loop only
    // switches on a char.
    std::vector<char> kind(n); // 'i' integer, 'b' blob, 't' text
    for (int i = 0; i < n; ++i) {
        const char* declared = sqlite3_column_decltype(st, i);
        const std::string d = declared ? declared : "";
        // A column declared BOOLEAN is read as an integer. Every other declared type, or none at
        // all (an expression column has a null decltype), is read as text.
        kind[i] = d == "INTEGER" || d == "BOOLEAN" ? 'i' : d == "BLOB" ? 'b' : 't';
    }
    int rows = 0;
    // The total of the values and lengths read goes to DoNotOptimize, so the column reads cannot
    // be dropped as unused.
    sqlite3_int64 sum = 0;
    int rc;
    // The loop ends on SQLITE_DONE or on an error. rc is kept so it can be checked after the
    // statement is finalized.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            switch (kind[i]) {
            case 'i':
                sum += sqlite3_column_int64(st, i);
                break;
            case 'b':
                benchmark::DoNotOptimize(sqlite3_column_blob(st, i));
                sum += sqlite3_column_bytes(st, i);
                break;
            default:
                if (const unsigned char* text = sqlite3_column_text(st, i)) {
                    benchmark::DoNotOptimize(text);
                    sum += sqlite3_column_bytes(st, i); // a Null has no length to read
                }
                break;
            }
        }
    }
    // The statement is finalized before the check, so it is released even when the check throws; a
    // normal end returns SQLITE_DONE and passes.
    sqlite3_finalize(st);
    check(rc, db, sql);
    benchmark::DoNotOptimize(sum);
    return rows;
}

// Returns the first column of the first row as an int. It is meant for single-value "count(*)"
// queries.
int countRows(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
    check(sqlite3_step(st), db, sql);
    const int n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
}

// Seeded with the row total, so a file of a given size gets the same rows on every run of the
// program.
class Rows {
public:
    explicit Rows(int total) : rng_(unsigned(total)) {}
    // Uniform over 0 … n-1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // The array size is deduced from its type, so this accepts only the fixed arrays above, never
    // a pointer.
    template <typename T, std::size_t N> const char* any(T (&list)[N]) { return list[pick(int(N))]; }

    std::string description() {
        // Repeats are drawn only from descriptions built fresh, so duplicates exist for the sort
        // to place side by side.
        if (!made_.empty() && pick(20) == 0) // about 5% repeat an earlier description
            return made_[pick(int(made_.size()))];
        std::string d = any(firstWords);
        // Only the first byte is raised. In the default C locale, toupper leaves bytes above 127
        // as they are, so a later word such as "über" keeps its lowercase first letter.
        d[0] = char(std::toupper(static_cast<unsigned char>(d[0])));
        // Zero to two later words, so a description has one to three words, plus a number in one
        // case out of eight.
        const int more = pick(3);
        for (int i = 0; i < more; ++i) {
            std::string w = any(laterWords);
            if (pick(2) == 0)
                w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
            d += ' ' + w;
        }
        if (pick(8) == 0)
            d += ' ' + std::to_string(pick(1000));
        made_.push_back(d);
        return d;
    }

    // The word count is uniform over minWords … maxWords; for example, sentence(3, 15) gives 3 +
    // pick(13), that is 3 to 15 words, each from either list with even odds.
    std::string sentence(int minWords, int maxWords) {
        std::string s;
        const int n = minWords + pick(maxWords - minWords + 1);
        for (int i = 0; i < n; ++i)
            s += std::string(i ? " " : "") + (pick(2) ? any(firstWords) : any(laterWords));
        return s + '.';
    }

private:
    std::mt19937 rng_;
    std::vector<std::string> made_;
};

// The encrypted file with `total` Notes rows, made once per size: the template, then plain inserts.
QString notesDatabase(int total) {
    // One file per size for the whole process, shared by every benchmark with that argument. It is
    // built outside each timed loop.
    static std::map<int, QString> made;
    if (const auto it = made.find(total); it != made.end())
        return it->second;
    const QString path = workDir->filePath(QStringLiteral("Notes%1.mdb").arg(total));
    data::Template::write(path, Password);

    RawDb raw(path);
    sqlite3* db = raw.handle();
    // Rows the template already holds count toward `total`, so Notes ends with exactly `total`
    // rows, the figure the row-count checks compare against.
    const int toAdd = total - countRows(db, "SELECT count(*) FROM Notes");
    // One transaction for all inserts, so the rows are not committed one by one.
    raw.exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    const char* insert =
        "INSERT INTO Notes (Description, Category, SubCategory, Link, Note, UserID, Pwd, pSubmit) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    Rows gen(total);
    int rare = 0;
    for (int i = 0; i < toAdd; ++i) {
        std::string description = gen.description();
        // The rare rows are spread through the table order. With toAdd = 10000 they land at i =
        // 2500, 5000 and 7500, so a table-order scan meets them midway, while the sort moves them
        // to the end.
        if (rare < RareRows && i == (rare + 1) * toAdd / (RareRows + 1))
            description = rareDescriptions[rare++];
        const std::string word = gen.any(firstWords);
        std::string category, sub, link, note, user, pwd;
        bool submit = false;
        // The split is 25% Links, 30% Accounts, 20% Shortcuts and 25% Notes, each filling its own
        // fields.
        const int kind = gen.pick(100);
        if (kind < 25) {
            category = "Links";
            sub = gen.any(linkSubcategories);
            link = "https://www." + word + ".example/" + gen.any(laterWords);
        } else if (kind < 55) {
            category = "Accounts";
            link = "https://login." + word + ".example/signin";
            user = word + std::to_string(gen.pick(10000)) + "@mail.example";
            pwd = "Pw" + std::to_string(gen.pick(1000000)) + "!";
            submit = gen.pick(2) == 0;
        } else if (kind < 75) {
            category = "Shortcuts";
            sub = gen.any(shortcutSubcategories);
            link = gen.pick(2) ? "/usr/bin/" + word : "/home/user/Documents/" + word + ".odt";
        } else {
            category = "Notes";
            note = gen.sentence(10, 60);
        }
        // About a fifth of the rows that are not Notes get a short note as well.
        if (note.empty() && gen.pick(5) == 0)
            note = gen.sentence(3, 15);

        // An empty string is bound as NULL, so absent fields are real NULLs. SQLITE_TRANSIENT
        // makes the engine copy the text, since the strings die at the end of the iteration.
        const auto bindText = [&](int at, const std::string& s) {
            check(s.empty() ? sqlite3_bind_null(st, at)
                            : sqlite3_bind_text(st, at, s.c_str(), int(s.size()), SQLITE_TRANSIENT),
                  db, "bind");
        };
        bindText(1, description);
        bindText(2, category);
        bindText(3, sub);
        bindText(4, link);
        bindText(5, note);
        bindText(6, user);
        bindText(7, pwd);
        check(sqlite3_bind_int(st, 8, submit ? 1 : 0), db, "bind");
        check(sqlite3_step(st), db, insert);
        // The reset lets the one prepared insert be reused. All eight parameters are bound again
        // on every row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    raw.exec("COMMIT");
    // The path is cached only after COMMIT succeeds.
    made[total] = path;
    return path;
}

QString connectionString(const QString& path) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Jet OLEDB:Database Password=%2")
        .arg(path, Password);
}

// Opens "Select * from Notes" sorted by Description, as the records window does.
void openSorted(data::Recordset& rs, const data::Connection& cn) {
    // The cursor location is set before Open and the sort after it.
    rs.setCursorLocation(data::Recordset::adUseClient);
    rs.Open(QStringLiteral("Select * from Notes"), cn);
    rs.setSort(QStringLiteral("Description"));
}

// Turns a failure into a skipped benchmark with its message instead of ending the run.
template <typename F> void guarded(benchmark::State& state, F body) {
    try {
        // The timed loop runs inside body, so an exception ends that benchmark, leaves the others
        // running, and is reported as a skip.
        body();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void expect(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

void RawOrderedRead(benchmark::State& state) {
    guarded(state, [&] {
        const int rows = int(state.range(0));
        // Building the file and keying the handle both happen before the loop, so only the read is
        // timed.
        const RawDb raw(notesDatabase(rows));
        for (auto _ : state)
            expect(readAll(raw.handle(), "SELECT * FROM Notes ORDER BY Description") == rows, "row count");
    });
}

// The floor of any open: every column of every row in table order, no sort.
void RawSequentialRead(benchmark::State& state) {
    guarded(state, [&] {
        const int rows = int(state.range(0));
        const RawDb raw(notesDatabase(rows));
        for (auto _ : state)
            expect(readAll(raw.handle(), "SELECT * FROM Notes") == rows, "row count");
    });
}

void OpenSort(benchmark::State& state) {
    guarded(state, [&] {
        const int rows = int(state.range(0));
        data::Connection cn;
        cn.Open(connectionString(notesDatabase(rows)));
        for (auto _ : state) {
            // A new Recordset each iteration, so every pass times a full open and sort.
            data::Recordset rs;
            openSorted(rs, cn);
            expect(rs.RecordCount() == rows, "row count");
            // The raw side keeps no rows, so releasing the snapshot is left out.
            state.PauseTiming();
            // Close runs with the clock paused.
            rs.Close();
            state.ResumeTiming();
        }
    });
}

// No count is checked here; the rows read go to DoNotOptimize.
void RawWhere(benchmark::State& state) {
    guarded(state, [&] {
        const RawDb raw(notesDatabase(int(state.range(0))));
        for (auto _ : state)
            benchmark::DoNotOptimize(readAll(raw.handle(), "SELECT * FROM Notes WHERE Category='Links'"));
    });
}

void Filter(benchmark::State& state) {
    guarded(state, [&] {
        const QString path = notesDatabase(int(state.range(0)));
        // The temporary RawDb closes at the end of this statement, before the Connection opens the
        // same file.
        const int links =
            countRows(RawDb(path).handle(), "SELECT count(*) FROM Notes WHERE Category='Links'");
        data::Connection cn;
        cn.Open(connectionString(path));
        data::Recordset rs;
        // Open and sort happen once, untimed; each iteration times only the filter and the count.
        openSorted(rs, cn);
        for (auto _ : state) {
            rs.setFilter(QStringLiteral("Category='Links'"));
            expect(rs.RecordCount() == links, "filtered row count");
        }
    });
}

void RawLike(benchmark::State& state) {
    guarded(state, [&] {
        const RawDb raw(notesDatabase(int(state.range(0))));
        // SQLite's LIKE ignores ASCII case, so "quorvale" matches "Quorvale". Exactly three rows
        // are expected, so no generated word may contain RareWord.
        const std::string sql =
            std::string("SELECT * FROM Notes WHERE Description LIKE '%") + RareWord + "%'";
        for (auto _ : state)
            expect(readAll(raw.handle(), sql.c_str()) == RareRows, "rare row count");
    });
}

void Find(benchmark::State& state) {
    guarded(state, [&] {
        const int rows = int(state.range(0));
        data::Connection cn;
        cn.Open(connectionString(notesDatabase(rows)));
        data::Recordset rs;
        openSorted(rs, cn);
        // The Recordset criteria use '*' as the wildcard where the raw query uses '%'.
        const QString criteria = QStringLiteral("Description Like '*%1*'").arg(QLatin1String(RareWord));
        rs.Find(criteria);
        // An untimed check that the premise holds: the first match lies in the last 1% of the
        // sorted rows. For rows = 10000, its position must be above 9900.
        expect(!rs.Eof() && rs.AbsolutePosition() > rows - rows / 100,
               "the rare rows do not sort near the end");
        for (auto _ : state) {
            // Back to the first record, so each timed Find starts from the same place and walks
            // nearly every row again.
            rs.MoveFirst();
            rs.Find(criteria);
            expect(!rs.Eof(), "Find missed");
        }
    });
}

// Five repetitions and their median: a 100k open takes about a second, so one run would be one sample.
void sizes(benchmark::internal::Benchmark* b) {
    // Each size runs five times. With ReportAggregatesOnly, only the aggregates are reported, and
    // RatioReporter keeps just the median of these.
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Each raw read runs just before its counterpart, so both see the same machine state.
BENCHMARK(RawSequentialRead)->Apply(sizes);
BENCHMARK(RawOrderedRead)->Apply(sizes);
BENCHMARK(OpenSort)->Apply(sizes);
BENCHMARK(RawWhere)->Apply(sizes);
BENCHMARK(Filter)->Apply(sizes);
BENCHMARK(RawLike)->Apply(sizes);
BENCHMARK(Find)->Apply(sizes);

// raw and ours are benchmark function names, matched against each result's function name.
struct Pair {
    const char* label;
    const char* raw;
    const char* ours;
    double target; // highest ours/raw accepted at 100k rows
};
// OpenSort appears twice: against the ORDER BY read and against the unsorted floor. A target of
// 0.5 means Filter and Find must take at most half of their SQL counterpart's time.
const Pair pairs[] = {
    {"Open+Sort / ORDER BY", "RawOrderedRead", "OpenSort", 1.5},
    {"Open+Sort / sequential", "RawSequentialRead", "OpenSort", 1.5},
    {"Filter / WHERE", "RawWhere", "Filter", 0.5},
    {"Find / LIKE", "RawLike", "Find", 0.5},
};
// A string, because results are keyed by the run's argument text, which is "100000" for
// Arg(100000).
constexpr const char* TargetSize = "100000";

// The console output as usual, plus each result's CPU time kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only when stdout is a terminal.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        verdict::noteErrors(runs);
        for (const Run& r : runs) {
            // Failed runs and every aggregate other than the median are dropped.
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median"))
                continue;
            ms_[{r.run_name.function_name, r.run_name.args}] =
                r.GetAdjustedCPUTime() * 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }

    void printRatios() const {
        std::printf("\nours/raw, CPU time per operation; targets apply at %s rows\n", TargetSize);
        std::printf("%-8s %-22s %10s %10s %9s %7s  %s\n", "rows", "pair", "raw ms", "ours ms", "ours/raw",
                    "target", "result");
        for (const char* size : {"10000", TargetSize}) {
            for (const Pair& p : pairs) {
                const auto raw = ms_.find({p.raw, size});
                const auto ours = ms_.find({p.ours, size});
                // A pair missing either side, because it was skipped or never run, goes to
                // verdict::fault in place of a table row.
                if (raw == ms_.end() || ours == ms_.end()) {
                    verdict::fault(std::string(p.label) + " at " + size + " rows did not run");
                    continue;
                }
                // Example: raw 800 ms and ours 1000 ms give 1.25, which passes against a target of
                // 1.5.
                const double ratio = ours->second / raw->second;
                // Both sizes are printed, but only the 100000 row is judged; 10000 shows "-".
                const bool judged = std::string(size) == TargetSize;
                std::printf("%-8s %-22s %10.3f %10.3f %9.3f %7.2f  %s\n", size, p.label, raw->second,
                            ours->second, ratio, p.target, judged ? verdict::judge(ratio <= p.target) : "-");
            }
        }
        std::fflush(stdout);
    }

private:
    // Keyed by function name and argument text, for example {"OpenSort", "100000"}.
    std::map<std::pair<std::string, std::string>, double> ms_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Any argument that the benchmark library did not consume ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The folder holds every generated file and is removed when main returns, after all benchmarks
    // have finished.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder: %s\n", qPrintable(dir.errorString()));
        return 1;
    }
    workDir = &dir;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The table needs the results of every benchmark, so it is printed only after all of them have
    // run.
    reporter.printRatios();
    benchmark::Shutdown();
    return verdict::exitCode();
}
