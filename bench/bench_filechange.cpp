// From a copy of the database renamed over it (as sync engines replace a file) to the records window
// showing the copy's change, at 10,000 and 100,000 records: the watch's settling, the reopening and the
// window's reload together, in wall-clock time. Target: under one second.
#include "Figures.h"
#include "RawSqlite.h"
#include "app/DatabaseWatch.h"
#include "app/Module1.h"
#include "data/Template.h"
#include "windows/common/Forms.h"
#include "windows/records/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using rawsqlite::check;
// Encrypts each filled database and is what the program is given as DbPassword to open it.
const QString Password = QStringLiteral("Bench key 2010");
// An odd count gives a true median: times[4] of the nine sorted rounds.
constexpr int Rounds = 9;

// Throws with the engine's message on failure, ending the run.
void exec(sqlite3* db, const QString& sql) {
    check(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), db, "statement");
}

void fill(const QString& path, int total) {
    data::Template::write(path, Password);
    sqlite3* db = rawsqlite::openKeyed(path, Password);
    exec(db, QStringLiteral("BEGIN"));
    // Empties whatever the template put in Notes, so the table holds exactly total rows.
    exec(db, QStringLiteral("DELETE FROM Notes"));
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO Notes (Description, Category, Link, UserID, Pwd, Note) VALUES "
                             "(?, 'Accounts', 'https://example.test/', ?, 'pw', 'a note')",
                             -1, &st, nullptr),
          db, "insert");
    for (int i = 0; i < total; ++i) {
        // Zero-padded to six digits: i = 42 gives Record 000042.
        const QByteArray description = QStringLiteral("Record %1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray user = QStringLiteral("user%1").arg(i).toUtf8();
        sqlite3_bind_text(st, 1, description.constData(), int(description.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        // Only SQLITE_DONE counts as success here; SQLITE_ROW, which check would accept, is mapped
        // to an error.
        check(sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR, db, "insert row");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
}

// Median wall-clock milliseconds from the rename to the window showing the change; -1 when a round
// never showed it.
double measure(int total) {
    QTemporaryDir dir;
    // The program's folder is the temporary one, so appFile names the database inside it, and fill
    // writes the file the window then opens.
    Module1::AppPath = dir.path();
    Module1::DbPassword = Password;
    const QString path = Module1::appFile(Module1::DatabaseFile);
    fill(path, total);
    Form1* form = forms::get<Form1>();
    form->show();
    QCoreApplication::processEvents();
    // The record the window shows; each round changes only this row's UserID in the copy.
    const int id = form->shownId();
    DatabaseWatch watch(path);
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        // The other machine's copy: this file with the record shown changed, written by another writer.
        const QString incoming = dir.filePath(QStringLiteral("incoming.tmp"));
        QFile::remove(incoming);
        if (!QFile::copy(path, incoming))
            return -1;
        // A new value each round (changed 0, changed 1, ...), so a round cannot end on the
        // previous round's text.
        const QString expected = QStringLiteral("changed %1").arg(round);
        sqlite3* db = rawsqlite::openKeyed(incoming, Password);
        exec(db, QStringLiteral("UPDATE Notes SET UserID = '%1' WHERE ID = %2").arg(expected).arg(id));
        sqlite3_close(db);
        // Drains pending events before the clock starts, so the copy and update are not timed.
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        if (std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(path).constData()) != 0)
            return -1;
        // Waits at most 10 s, in event waits of up to 5 ms, for the user box to show the new
        // value.
        while (form->TextUserID->text() != expected && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (form->TextUserID->text() != expected)
            return -1;
        // Nanoseconds for sub-millisecond resolution, shown in milliseconds.
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    forms::dropAll();
    std::sort(times.begin(), times.end());
    std::printf("%-8d rounds %d: min %.0f ms, median %.0f ms, max %.0f ms\n", total, Rounds, times.front(),
                times[times.size() / 2], times.back());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("A copy renamed over the database to the records window showing its change (wall clock)\n");
    // Both sizes are measured; either size failing counts a fault, and a median of 1000 ms or more
    // misses.
    for (int total : {10000, 100000}) {
        const double median = measure(total);
        if (median < 0)
            verdict::fault(std::to_string(total) + " records: the window never showed the change");
        else
            std::printf("%-8d median %.0f ms, target under 1000 ms: %s\n", total, median,
                        verdict::judge(median < 1000));
    }
    return verdict::exitCode();
}
