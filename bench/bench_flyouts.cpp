// The first flyout at 25, 1,000 and 10,000 records: from the launcher's arrow click (the records window
// loaded hidden gives the flyout its items and sizes it; the flyout builds the items in view) to the
// flyout shown and painted. Accounts show a fixed icon; shortcuts in view each ask the desktop for the
// icon of their target. A flyout's cost should follow what it shows, not how many records exist.
#include "Figures.h"
#include "RawSqlite.h"
#include "app/Module1.h"
#include "data/Template.h"
#include "windows/common/Forms.h"
#include "windows/launcher/FlyoutForm.h"
#include "windows/launcher/Form4.h"
#include "windows/launcher/Form5.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

using rawsqlite::check;

const QString Password = QStringLiteral("Bench key 2010");
QTemporaryDir* workDir = nullptr;

// A program folder whose database holds `total` records of one category (and nothing else).
QString programFolder(const std::string& category, int total) {
    static std::map<std::string, QString> made;
    const std::string key = category + std::to_string(total);
    if (const auto it = made.find(key); it != made.end())
        return it->second;
    const QString folder = workDir->filePath(QString::fromStdString(key));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Pelmora.mdb");
    data::Template::write(path, Password);
    sqlite3* db = rawsqlite::openKeyed(path, Password);
    check(sqlite3_exec(db, "DELETE FROM Notes; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    const char* insert = "INSERT INTO Notes (Description, Category, Link) VALUES (?, ?, ?)";
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, insert);
    for (int i = 0; i < total; ++i) {
        const std::string description = "Entry " + std::to_string((i * 7919) % total);
        sqlite3_bind_text(st, 1, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, category.c_str(), -1, SQLITE_TRANSIENT);
        // Shortcuts alternate between a program, a folder and a target that is gone.
        const char* const links[] = {"/bin/sh", "/usr", "/no/such/program"};
        sqlite3_bind_text(st, 3, category == "Shortcuts" ? links[i % 3] : "https://example.com/", -1,
                          SQLITE_STATIC);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close_v2(db);
    made[key] = folder;
    return folder;
}

void arrowClickToFlyoutShown(benchmark::State& state, const std::string& category, int arrow) {
    const int total = int(state.range(0));
    Module1::AppPath = programFolder(category, total);
    Module1::DbPassword = Password;
    // The pointer rests over the launcher, as it does after a click there.
    FlyoutForm::setPointerForTesting([] { return QPoint(100000, 300); });
    Form4* launcher = forms::get<Form4>();
    launcher->CheckShortcutsSubCat->setChecked(false);
    launcher->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        launcher->PictureMenuArrow_Click(arrow);
        Form5* flyout = forms::find<Form5>();
        QCoreApplication::processEvents();
        if (!flyout || !flyout->isVisible() || flyout->itemCount() != total)
            state.SkipWithError("the flyout does not show every record");
        state.PauseTiming();
        // A flyout the user left, and the records window behind it, are gone before the next click.
        launcher->pUnload_Frms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    forms::dropAll();
    FlyoutForm::setPointerForTesting({});
}

void BM_AccountsFlyout(benchmark::State& state) {
    arrowClickToFlyoutShown(state, "Accounts", 3);
}
void BM_ShortcutsFlyout(benchmark::State& state) {
    arrowClickToFlyoutShown(state, "Shortcuts", 5);
}

// Repeated, so a figure is the median of runs and a busy moment of the machine weighs little.
BENCHMARK(BM_AccountsFlyout)
    ->Arg(25)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5);
BENCHMARK(BM_ShortcutsFlyout)
    ->Arg(25)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5);

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    benchmark::Initialize(&argc, argv);
    Figures reporter(Figures::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto figure = [&reporter](const char* name, int total) { return reporter.ms(name, total); };
    std::printf("\n%-16s %10s %10s %10s %18s\n", "flyout", "25 ms", "1,000 ms", "10,000 ms", "10,000 vs 25");
    for (const char* name : {"BM_AccountsFlyout", "BM_ShortcutsFlyout"}) {
        const double few = figure(name, 25);
        const double large = figure(name, 10000);
        std::printf("%-16s %10.1f %10.1f %10.1f %17.2fx\n", name + 3, few, figure(name, 1000), large,
                    large / few);
    }
    for (const char* name : {"BM_AccountsFlyout", "BM_ShortcutsFlyout"}) {
        const double ratio = figure(name, 10000) / figure(name, 25);
        std::printf("target: %s of 10,000 records shown within 1.5x the time of 25 records: %s\n", name + 3,
                    verdict::judge(ratio <= 1.5));
    }
    benchmark::Shutdown();
    return verdict::exitCode();
}
