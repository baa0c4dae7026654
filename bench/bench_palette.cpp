// The search palette: one keystroke's filtering at 1,000 and 100,000 records (the matcher alone, and
// the window taking a real key event; the first key into a blank box also alone), the hotkey's press to the
// palette shown and ready for typing (the first time and warm), and the memory the palette adds.
#include "Figures.h"
#include "RawSqlite.h"
#include "app/Module1.h"
#include "data/Template.h"
#include "platform/GlobalHotkey.h"
#include "windows/common/Forms.h"
#include "windows/palette/Palette.h"
#include "windows/palette/PaletteHotkey.h"
#include "windows/palette/PaletteMatcher.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <map>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using rawsqlite::check;

const QString Password = QStringLiteral("Bench key 2010");
QTemporaryDir* workDir = nullptr;

const char* const Words[] = {"Mail",  "Bank",   "Forum", "Shop",  "News",
                             "Cloud", "Travel", "Games", "Music", "Caf\u00e9"};
const char* const Categories[] = {"Accounts", "Links", "Shortcuts", "Notes"};

std::string description(int i) {
    return std::string(Words[i % 10]) + " " + Words[(i / 10) % 10] + " " +
           std::to_string((i * 7919) % 100000);
}

QString programFolder(int total) {
    static std::map<int, QString> made;
    if (const auto it = made.find(total); it != made.end())
        return it->second;
    const QString folder = workDir->filePath(QString::number(total));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Pelmora.mdb");
    data::Template::write(path, Password);
    sqlite3* db = rawsqlite::openKeyed(path, Password);
    check(sqlite3_exec(db, "DELETE FROM Notes; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    const char* insert =
        "INSERT INTO Notes (Description, Category, Link, UserID, Pwd) VALUES (?, ?, ?, 'me', 'pw')";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    for (int i = 0; i < total; ++i) {
        const std::string d = description(i);
        const std::string link = "https://site" + std::to_string(i % 977) + ".example.com/login";
        sqlite3_bind_text(st, 1, d.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, Categories[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, link.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    made[total] = folder;
    return folder;
}

// ownHosts: every record on a host of its own, none shared (the matcher searches each host once).
QList<PaletteRecord> records(int total, bool ownHosts = false) {
    QList<PaletteRecord> out;
    out.reserve(total);
    for (int i = 0; i < total; ++i)
        out.append({i + 1, QString::fromStdString(description(i)), QString::fromLatin1(Categories[i % 4]),
                    QStringLiteral("https://site%1.example.com/login").arg(ownHosts ? i : i % 977)});
    return out;
}

// The keystrokes of typing "sho", each from the list the one before left, and the first one again
// from a blank box (which searches every record): the mean keystroke of a short search.
void BM_MatchKeystroke(benchmark::State& state) {
    PaletteMatcher matcher;
    matcher.setRecords(records(int(state.range(0))));
    const QString typed[] = {QStringLiteral("s"), QStringLiteral("sh"), QStringLiteral("sho")};
    for (auto _ : state) {
        for (const QString& t : typed)
            benchmark::DoNotOptimize(matcher.match(t).size());
        matcher.match(QString());
    }
}

// The same, each record on a host of its own.
void BM_MatchKeystrokeOwnHosts(benchmark::State& state) {
    PaletteMatcher matcher;
    matcher.setRecords(records(int(state.range(0)), true));
    const QString typed[] = {QStringLiteral("s"), QStringLiteral("sh"), QStringLiteral("sho")};
    for (auto _ : state) {
        for (const QString& t : typed)
            benchmark::DoNotOptimize(matcher.match(t).size());
        matcher.match(QString());
    }
}

// Keys typed into the palette's blank search box as key events, the list following each before the
// next; the box is emptied again outside the timing.
void typeIntoPalette(benchmark::State& state, const QString& keys) {
    const int total = int(state.range(0));
    Module1::AppPath = programFolder(total);
    Module1::DbPassword = Password;
    Palette* palette = forms::get<Palette>();
    palette->showPalette();
    for (auto _ : state) {
        QTest::keyClicks(palette->TextSearch, keys);
        if (palette->shownCount() == 0)
            state.SkipWithError("nothing matched");
        state.PauseTiming();
        palette->TextSearch->clear();
        state.ResumeTiming();
    }
    forms::dropAll();
}

// The same keystrokes as the matcher's, on the window.
void BM_PaletteKeystroke(benchmark::State& state) {
    typeIntoPalette(state, QStringLiteral("sho"));
}

// The first key alone: the costliest keystroke, which searches every record ("s" matches them all).
void BM_PaletteFirstKeystroke(benchmark::State& state) {
    typeIntoPalette(state, QStringLiteral("s"));
}

// The hotkey's press (its signal, as the key grab sends it) to the palette shown with the focus in its
// box; argument 0 the first time (the window made anew), 1 warm (made before, hidden).
void BM_HotkeyToPalette(benchmark::State& state) {
    Module1::AppPath = programFolder(1000);
    Module1::DbPassword = Password;
    const bool warm = state.range(0) == 1;
    // The program's own, as main() makes it; no key is grabbed, its signal stands for the press.
    static PaletteHotkey programHotkey;
    PaletteHotkey* hotkey = &programHotkey;
    if (warm) {
        // Made and shown once before: the press finds it hidden.
        emit hotkey->hotkey()->activated();
        if (Palette* palette = forms::find<Palette>()) {
            (void)QTest::qWaitForWindowActive(palette);
            palette->hide();
        }
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        emit hotkey->hotkey()->activated();
        Palette* palette = forms::find<Palette>();
        // Ready once shown with the focus of the window in its box. (The offscreen platform does not
        // activate a window shown again after hiding it, which a real X display does: the activation
        // itself is left out of both figures.)
        if (!palette || !palette->isVisible() || palette->focusWidget() != palette->TextSearch) {
            state.SkipWithError("the palette is not ready for typing");
            break;
        }
        state.PauseTiming();
        palette->hide();
        if (!warm) {
            forms::dropAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    forms::dropAll();
}

BENCHMARK(BM_MatchKeystroke)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchKeystrokeOwnHosts)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteKeystroke)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteFirstKeystroke)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HotkeyToPalette)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nan("");
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * 4096 / (1024 * 1024);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;

    // Memory first, before the benchmarks leave anything behind: the palette shown over 100,000 records.
    Module1::AppPath = programFolder(100000);
    Module1::DbPassword = Password;
    const double before = residentMb();
    forms::get<Palette>()->showPalette();
    QCoreApplication::processEvents();
    const double after = residentMb();
    forms::dropAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    benchmark::Initialize(&argc, argv);
    Figures reporter(Figures::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto perKey = [&reporter](const char* name, int total) { return reporter.ms(name, total) / 3; };
    std::printf("\n%-18s %14s %14s\n", "one keystroke", "1,000 ms", "100,000 ms");
    for (const char* name : {"BM_MatchKeystroke", "BM_PaletteKeystroke"})
        std::printf("%-18s %14.3f %14.3f\n", name + 3, perKey(name, 1000), perKey(name, 100000));
    std::printf("%-18s %14s %14.3f   (every record on a host of its own)\n", "MatchKeystroke", "",
                perKey("BM_MatchKeystrokeOwnHosts", 100000));
    std::printf("%-18s %14.3f %14.3f   (the first key into the blank box alone)\n", "PaletteKeystroke",
                reporter.ms("BM_PaletteFirstKeystroke", 1000),
                reporter.ms("BM_PaletteFirstKeystroke", 100000));
    std::printf("hotkey -> palette ready: first time %.1f ms, warm %.1f ms (1,000 records)\n",
                reporter.ms("BM_HotkeyToPalette", 0), reporter.ms("BM_HotkeyToPalette", 1));
    std::printf("memory added by the palette over 100,000 records: %.1f MB\n", after - before);
    std::printf("target: one keystroke's filtering at 100,000 records within 2 ms: %s\n",
                verdict::judge(perKey("BM_PaletteKeystroke", 100000) <= 2.0));
    benchmark::Shutdown();
    return verdict::exitCode();
}
