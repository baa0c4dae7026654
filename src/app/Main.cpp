#include "app/Main.h"

#include "app/Module1.h"
#include "data/DbError.h"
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
#include <exception>

namespace Module1 {
namespace {

const QString KeyNumber = QStringLiteral("583920174615");
constexpr double KeyMultiplier = 40960213;

QString testProgramFolder;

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

} // namespace

QString derivedDbPassword() {
    const double width = widthTwips(forms::get<Form100>()->Text1);
    return QString::number(KeyNumber.toDouble() + width * KeyMultiplier, 'f', 0);
}

QString databasePassword() {
    const QString given = qEnvironmentVariable("PELMORA_DB_PASSWORD");
    return given.isEmpty() ? derivedDbPassword() : given;
}

QString dataFolder(const QString& programFolder) {
    if (QFileInfo::exists(programFolder + QLatin1Char('/') + DatabaseFile) ||
        QFileInfo(programFolder).isWritable())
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
        SysDir = systemFolder();
        DbPassword = databasePassword();

        const QString database = appFile(DatabaseFile);
        if (!QFileInfo::exists(database))
            firstRun(database);

        splash();
        forms::get<Form2>();
        if (endRequested())
            return ended();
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
