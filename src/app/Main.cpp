#include "app/Main.h"

#include "app/Module1.h"
#include "data/DbError.h"
#include "data/Maintenance.h"
#include "data/Replica.h"
#include "data/Template.h"
#include "platform/DoEvents.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/login/Form2.h"
#include "windows/startup/CompactDataBase.h"
#include "windows/startup/Form100.h"
#include "windows/startup/Form3.h"
#include "windows/startup/Form8.h"
#include "windows/startup/Form9.h"
#include "windows/startup/ScreenTwips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Module1 {
namespace {

const QString KeyNumber = QStringLiteral("583920174615");
constexpr double KeyMultiplier = 40960213;

QString testProgramFolder;
QString environmentKey; // PELMORA_DB_PASSWORD, once read

QString programFolder() {
    return testProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : testProgramFolder;
}

// The folder of the system's shared libraries, where the support components would go.
QString systemFolder() {
    return QLibraryInfo::path(QLibraryInfo::LibrariesPath);
}

void firstRun(const QString& database) {
    data::Template::write(database, DbPassword);
    forms::get<Form8>()->showModal();
    pCompactDataBase();
    Form9* progress = forms::get<Form9>();
    progress->setWindowTitle(QStringLiteral("PelmoraExp"));
    progress->Label1->setText(QStringLiteral("DataBase Ready"));
    progress->Label2->setText(QStringLiteral("PelmoraExp Icon in Tray"));
    platform::doEvents();
}

void splash() {
    Form3* splash = forms::get<Form3>();
    splash->show();
    platform::doEvents();
    splash->slideOff(screenHeightTwips(), [] { platform::Sleep(10); });
}

StartResult ended() {
    forms::dropAll();
    return StartResult::Ended;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The identity the system checks our file access against: the effective user, unless it was changed
// for file access alone.
uid_t fileUser() {
    return uid_t(::setfsuid(uid_t(-1)));
}

bool mayAccess(const QString& path, int mode) {
    return ::faccessat(AT_FDCWD, native(path).constData(), mode, AT_EACCESS) == 0;
}

// Every other user can reach the folder: it and each folder above it let others pass.
bool reachableByOthers(QString folder) {
    for (;;) {
        struct stat st;
        if (::stat(native(folder).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return true;
        folder = parent;
    }
}

// The user's own folder: theirs, and for root, which owns every folder of the system, one that no
// one else can reach (root's home). An installed program's folder is no place for root's data.
bool ownFolder(const QString& folder, const struct stat& st) {
    const uid_t me = fileUser();
    return st.st_uid == me && (me != 0 || !reachableByOthers(folder));
}

[[noreturn]] void cannotOpenFolder(const QString& folder, int err) {
    throw data::DbError(data::DbError::Kind::FileAccess,
                        data::ErrorText::systemError(QStringLiteral("Cannot open folder"), folder, err));
}

} // namespace

QString derivedDbPassword() {
    const double width = widthTwips(forms::get<Form100>()->Text1);
    return QString::number(KeyNumber.toDouble() + width * KeyMultiplier, 'f', 0);
}

QString databasePassword() {
    // Taken out of the environment once read: the browser and every program a shortcut starts would
    // inherit it.
    if (qEnvironmentVariableIsSet("PELMORA_DB_PASSWORD")) {
        environmentKey = qEnvironmentVariable("PELMORA_DB_PASSWORD");
        // The start's environment block stays readable in /proc/<pid>/environ after unsetenv:
        // wipe the value where it lies.
        if (char* value = std::getenv("PELMORA_DB_PASSWORD"))
            explicit_bzero(value, std::strlen(value));
        qunsetenv("PELMORA_DB_PASSWORD");
    }
    return environmentKey.isEmpty() ? derivedDbPassword() : environmentKey;
}

void forgetEnvironmentKeyForTesting() {
    environmentKey.clear();
}

QString dataFolder(const QString& programFolder) {
    struct stat dir;
    if (::stat(native(programFolder).constData(), &dir) != 0)
        cannotOpenFolder(programFolder, errno);
    const QString database = programFolder + QLatin1Char('/') + DatabaseFile;
    struct stat file;
    const bool databaseThere = ::stat(native(database).constData(), &file) == 0;
    if (!databaseThere && errno != ENOENT)
        cannotOpenFolder(programFolder, errno); // a folder we may not enter is no first run
    if (databaseThere && mayAccess(database, R_OK | W_OK))
        return programFolder;
    // A copy in the user's home, on their stick or on a medium they mounted keeps its data beside it.
    if (ownFolder(programFolder, dir) && (databaseThere || mayAccess(programFolder, W_OK | X_OK)))
        return programFolder;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/PelmoraExp");
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

void setProgramFolderForTesting(const QString& folder) {
    testProgramFolder = folder;
}

StartResult Main() {
    try {
        QString folder = programFolder();
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        AppPath = dataFolder(folder);
        // Before anything opens the database: every change is recorded as this machine's and folder's.
        data::Replica::setId(data::Replica::idForFolder(AppPath));
        SysDir = systemFolder();
        DbPassword = databasePassword();
        BuiltInKey = DbPassword;
        data::Maintenance::tidyFolder(AppPath);

        const QString database = appFile(DatabaseFile);
        const bool found = QFileInfo::exists(database);
        if (!found)
            firstRun(database);

        splash();
        forms::get<Form2>();
        if (endRequested())
            return ended();
        // With the key settled. A copy beside a database that was missing may be all the user has.
        if (found)
            data::Maintenance::dropInterruptedCompaction(AppPath, DbPassword);
        platform::doEvents();
        return StartResult::Running;
    } catch (const data::DbError& e) {
        MsgBox(QStringLiteral("Error: ") + e.description() + StartFailedTail);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what()) + StartFailedTail);
    }
    End();
    return ended();
}

} // namespace Module1
