#include "app/DatabaseWatch.h"

#include "app/ConflictCopies.h"
#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/FileWrites.h"
#include "data/KeyRing.h"
#include "data/SqliteDb.h"
#include "windows/common/Form.h"
#include "windows/common/Forms.h"
#include "windows/common/Guarded.h"
#include "windows/common/LockHooks.h"
#include "windows/common/MsgBox.h"
#include "windows/launcher/MergeFile.h"
#include "windows/login/Form2.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopedValueRollback>
#include <cstdio>

Q_LOGGING_CATEGORY(lcWatch, "pelmora.watch", QtWarningMsg)

namespace {

// Sync engines write a file's events in bursts (a temporary file, the rename, the folder): one look
// once they are over. Well within the second a window has to show the change.
constexpr int SettleMs = 150;
// A file put in place may still be in writing (engines that copy in place): looked at again.
constexpr int UnreadableRetryMs = 400;
constexpr int UnreadableLooks = 15;
// Deleted then renamed in is a moment; longer than this, the file is gone.
constexpr int GoneAfterMs = 3000;
constexpr int MissingPollMs = 500;

const QString ConflictQuestionOne = QStringLiteral(
    "A sync engine left a second copy of the database beside it, \"%1\": both machines changed the "
    "file before they were in step again. Merge it into %2 now? Nothing is lost: a record changed on "
    "both machines is kept twice. The copy is then moved aside, not deleted.");
const QString ConflictQuestionMany = QStringLiteral(
    "A sync engine left %1 more copies of the database beside it:\n%2\nBoth machines changed the file "
    "before they were in step again. Merge them into %3 now? Nothing is lost: a record changed on both "
    "machines is kept twice. The copies are then moved aside, not deleted.");

const QString FileGone = QStringLiteral(
    "The database file \"%1\" cannot be reached: its disk or network folder has gone. What you type "
    "stays in its box, and is stored once the file is back.");

} // namespace

DatabaseWatch::DatabaseWatch(const QString& path, QObject* parent) : QObject(parent), path_(path) {
    setObjectName(QStringLiteral("DatabaseWatch"));
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, handlers::guarded(this, &DatabaseWatch::look));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DatabaseWatch::changeSeen);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DatabaseWatch::changeSeen);
    known_ = data::FileOps::stamp(path_);
    rewatch();
    // Copies left while the program was not running are asked about once it runs.
    QTimer::singleShot(0, this, handlers::guarded(this, &DatabaseWatch::mergeConflictCopies));
    data::FileWrites::setObserver([this](const QString& written) {
        if (written == path_)
            known_ = data::FileOps::stamp(path_);
    });
}

DatabaseWatch::~DatabaseWatch() {
    data::FileWrites::setObserver({});
}

void DatabaseWatch::rewatch() {
    // A watch on a file follows the file, not its name: after a rename over it, the name is watched anew.
    const QString folder = QFileInfo(path_).absolutePath();
    if (!watcher_.directories().contains(folder))
        watcher_.addPath(folder);
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_))
        watcher_.addPath(path_);
}

void DatabaseWatch::changeSeen() {
    if (!settle_.isActive())
        settle_.start(SettleMs);
}

void DatabaseWatch::look() {
    rewatch();
    const Stamp now = data::FileOps::stamp(path_);
    if (!now.exists) {
        const qint64 at = QDateTime::currentMSecsSinceEpoch();
        if (missingSinceMs_ < 0)
            missingSinceMs_ = at;
        // No event tells of a folder that comes back: looked for.
        settle_.start(MissingPollMs);
        if (!goneSaid_ && at - missingSinceMs_ >= GoneAfterMs) {
            goneSaid_ = true;
            qCInfo(lcWatch) << "the file is gone";
            emit gone();
            MsgBox(FileGone.arg(QDir::toNativeSeparators(path_)), vbOKOnly, vbExclamation);
        }
        return;
    }
    missingSinceMs_ = -1;
    bool cameBack = false;
    if (goneSaid_) {
        goneSaid_ = false;
        cameBack = true;
        qCInfo(lcWatch) << "the file is back";
        // The handles opened before read a medium that went away: each opens the file anew.
        data::Connection::mediumCameBack();
        emit back();
    }
    mergeConflictCopies();
    if (now == known_ && !cameBack)
        return;
    // While a compaction or version update replaces the file, the file is ours; it tells its end.
    if (const Form* progress = forms::named(QStringLiteral("Form9")); progress && progress->isVisible()) {
        settle_.start(UnreadableRetryMs);
        return;
    }
    // Locked: nothing is open and nothing shown; the password opens whatever is there then.
    if (LockHooks::locked()) {
        known_ = now;
        return;
    }
    bool keyFits = false;
    try {
        keyFits = opensWithAKeyWeHave();
    } catch (const data::DbError& e) {
        if (++unreadableLooks_ < UnreadableLooks) {
            settle_.start(UnreadableRetryMs);
            return;
        }
        // Left as it is: every later look says the same, and the windows say it when they read.
        qCWarning(lcWatch) << "the changed file cannot be read:" << e.description();
        unreadableLooks_ = 0;
        known_ = now;
        return;
    }
    unreadableLooks_ = 0;
    const bool replaced = now.inode != known_.inode || now.device != known_.device;
    known_ = now;
    qCInfo(lcWatch) << "changed elsewhere" << (replaced ? "(replaced)" : "(in place)");
    if (!keyFits) {
        lockForItsPassword();
        return;
    }
    reloadViews();
    emit reloaded(replaced);
}

void DatabaseWatch::reloadViews() {
    for (Form* f : forms::loaded()) {
        const QPointer<Form> window(f);
        if (window && !window->isGone())
            window->reloadFromFile();
    }
}

void DatabaseWatch::mergeConflictCopies() {
    // Locked, nothing may read the file; read-only, nothing may be merged into it.
    if (mergingCopies_ || LockHooks::locked() || Module1::ReadOnlyMode)
        return;
    const QFileInfo database(path_);
    QStringList copies;
    for (const QString& name : ConflictCopies::find(database.absolutePath(), database.fileName()))
        if (!copiesPassedOver_.contains(name))
            copies.append(name);
    if (copies.isEmpty())
        return;
    const QScopedValueRollback<bool> busy(mergingCopies_, true);
    if (!copiesAgreed_) {
        // One substitution for all: a name holding "%2" stays as it is.
        const QString question =
            copies.size() == 1
                ? ConflictQuestionOne.arg(copies.first(), database.fileName())
                : ConflictQuestionMany.arg(QString::number(copies.size()), copies.join(QLatin1Char('\n')),
                                           database.fileName());
        if (MsgBox(question, vbYesNo, vbQuestion) != vbYes) {
            copiesPassedOver_.append(copies);
            return;
        }
        copiesAgreed_ = true;
    }
    bool merged = false;
    for (const QString& name : copies) {
        const QString copy = database.absoluteDir().filePath(name);
        // Merged on the other machine meanwhile, and moved aside there: the sync took it away here too.
        if (!QFileInfo::exists(copy))
            continue;
        if (!launcher::mergeCopy(copy)) {
            copiesPassedOver_.append(name);
            continue;
        }
        merged = true;
        const QString aside = database.absoluteDir().filePath(ConflictCopies::mergedName(name));
        if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(aside).constData()) != 0)
            copiesPassedOver_.append(name); // merged, and kept where it is: a second merge adds nothing
        qCInfo(lcWatch) << "merged a conflict copy";
    }
    known_ = data::FileOps::stamp(path_);
    if (merged)
        reloadViews();
}

bool DatabaseWatch::opensWithAKeyWeHave() {
    try {
        data::SqliteDb probe(path_, Module1::DbPassword);
        return true;
    } catch (const data::DbError& e) {
        if (e.kind() != data::DbError::Kind::WrongPassword)
            throw;
    }
    if (!data::KeyRing::find(Module1::DbPassword) || Module1::BuiltInKey.isEmpty())
        return false;
    try {
        data::SqliteDb probe(path_, Module1::BuiltInKey);
    } catch (const data::DbError& e) {
        if (e.kind() != data::DbError::Kind::WrongPassword)
            throw;
        return false;
    }
    // Its master password was removed on the other machine: the file is on the built-in key again.
    data::KeyRing::current().forget();
    Module1::DbPassword = Module1::BuiltInKey;
    return true;
}

void DatabaseWatch::lockForItsPassword() {
    // The key in use is no good any more: the login derives the file's own key from the password given.
    data::KeyRing& ring = data::KeyRing::current();
    if (!data::KeyRing::find(Module1::DbPassword)) {
        ring.forget();
        Module1::DbPassword = ring.token();
    }
    LockHooks::lockNow();
    MsgBox(data::ErrorText::ReplacedWithOtherKey);
    forms::get<Form2>()->showLauncher();
}
