#include "platform/Registry.h"

#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

namespace platform::registry {
namespace {

QHash<HKEY, QString>& openKeys() {
    static QHash<HKEY, QString> keys;
    return keys;
}

HKEY nextHandle = 0x100;

QString entryPath(const QString& folder, const QString& valueName) {
    return folder + QLatin1Char('/') + valueName + QStringLiteral(".desktop");
}

// A command an Exec line cannot carry (a "%", which GLib looks up before it undoes "%%" and then
// refuses the entry; a control character) is run through this link beside the entry. It lives in
// the autostart folder, so it is as machine-wide and as protected as the entry that names it.
QString linkPath(const QString& folder, const QString& valueName) {
    return folder + QLatin1Char('/') + valueName + QStringLiteral(".program");
}

// Creates the missing folders of path readable by everyone: the entries in it are for every user.
bool makeSharedPath(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists() || !makeSharedPath(info.absolutePath()))
        return false;
    if (!QDir().mkdir(path))
        return QFileInfo(path).isDir();
    // Set afterwards: the umask would take from the mode given to mkdir.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
}

} // namespace

QString autostartFolder() {
    QString first = qEnvironmentVariable("XDG_CONFIG_DIRS").section(QLatin1Char(':'), 0, 0);
    if (first.isEmpty())
        first = QStringLiteral("/etc/xdg");
    return first + QStringLiteral("/autostart");
}

long RegOpenKeyExA(HKEY hive, const QString& subKey, quint32, quint32, HKEY* result) {
    *result = 0;
    if (hive != HKEY_LOCAL_MACHINE || subKey.compare(RunKey, Qt::CaseInsensitive) != 0)
        return ERROR_FILE_NOT_FOUND;
    const QString folder = autostartFolder();
    makeSharedPath(folder);
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return ERROR_ACCESS_DENIED;
    const HKEY handle = nextHandle++;
    openKeys().insert(handle, folder);
    *result = handle;
    return ERROR_SUCCESS;
}

long RegSetValueExA(HKEY key, const QString& valueName, quint32, quint32 type, const QByteArray& data) {
    const auto it = openKeys().constFind(key);
    if (it == openKeys().constEnd())
        return ERROR_INVALID_HANDLE;
    QByteArray body = "[Desktop Entry]\nType=Application\nName=" + valueName.toUtf8() + '\n';
    const QString link = linkPath(*it, valueName);
    if (type == REG_SZ) {
        QByteArray text = data;
        if (text.endsWith('\0'))
            text.chop(1);
        const QString command = QString::fromLocal8Bit(text);
        QString runs = command;
        if (!desktopentry::carries(command)) {
            if (!desktopentry::carries(link))
                return ERROR_BAD_PATHNAME;
            QFile::remove(link);
            if (!QFile::link(command, link))
                return ERROR_ACCESS_DENIED;
            runs = link;
        } else if (QFileInfo(link).isSymLink()) {
            QFile::remove(link);
        }
        body += "Exec=" + desktopentry::quoteExec(runs).toUtf8() + '\n';
    } else if (type == REG_DWORD && data.size() == 4) {
        // Kept for completeness; such an entry never runs anything.
        body += "Hidden=true\nX-Registry-DWord=" +
                QByteArray::number(qFromLittleEndian<quint32>(data.constData())) + '\n';
    } else {
        return ERROR_SUCCESS;
    }
    // Every user's session reads the entry, whatever the umask of whoever wrote it.
    QSaveFile file(entryPath(*it, valueName));
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) ||
        file.write(body) != body.size() || !file.commit())
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

long RegDeleteValueA(HKEY key, const QString& valueName) {
    const auto it = openKeys().constFind(key);
    if (it == openKeys().constEnd())
        return ERROR_INVALID_HANDLE;
    const QString path = entryPath(*it, valueName);
    if (QFileInfo(linkPath(*it, valueName)).isSymLink())
        QFile::remove(linkPath(*it, valueName));
    if (!QFile::exists(path))
        return ERROR_FILE_NOT_FOUND;
    return QFile::remove(path) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

long RegCloseKey(HKEY key) {
    return openKeys().remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

QString readRunValue(const QString& valueName) {
    QFile file(entryPath(autostartFolder(), valueName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("Exec="))
            continue;
        const QString runs = desktopentry::unquoteExec(QString::fromUtf8(line.mid(5)));
        const QFileInfo link(runs);
        return runs == linkPath(autostartFolder(), valueName) && link.isSymLink() ? link.symLinkTarget()
                                                                                  : runs;
    }
    return {};
}

} // namespace platform::registry
