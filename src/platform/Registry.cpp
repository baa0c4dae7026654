#include "platform/Registry.h"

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

// Exec quoting of the desktop entry format: the whole argument in double quotes, with the characters
// " ` $ and backslash escaped by a backslash, and "%" doubled (a lone one would be a field code).
// Then the string escapes of the file format: backslash, line break, tab and carriage return, so the
// value stays on its one line.
QString quotedExec(const QString& command) {
    QString arg = QStringLiteral("\"");
    for (const QChar ch : command) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') ||
            ch == QLatin1Char('\\'))
            arg += QLatin1Char('\\');
        else if (ch == QLatin1Char('%'))
            arg += QLatin1Char('%');
        arg += ch;
    }
    arg += QLatin1Char('"');
    QString value;
    for (const QChar ch : arg) {
        switch (ch.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += ch;
        }
    }
    return value;
}

// The reverse: string escapes, then one quoted (or bare) argument, then "%%".
QString unquotedExec(const QString& value) {
    QString arg;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            arg += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case 's':
            arg += QLatin1Char(' ');
            break;
        case 'n':
            arg += QLatin1Char('\n');
            break;
        case 't':
            arg += QLatin1Char('\t');
            break;
        case 'r':
            arg += QLatin1Char('\r');
            break;
        default:
            arg += value[i];
        }
    }
    QString command;
    const bool quoted = arg.size() >= 2 && arg.startsWith(QLatin1Char('"')) && arg.endsWith(QLatin1Char('"'));
    const QString inner = quoted ? arg.mid(1, arg.size() - 2) : arg;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (quoted && inner[i] == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        else if (inner[i] == QLatin1Char('%') && i + 1 < inner.size() && inner[i + 1] == QLatin1Char('%'))
            ++i;
        command += inner[i];
    }
    return command;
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
    if (type == REG_SZ) {
        QByteArray text = data;
        if (text.endsWith('\0'))
            text.chop(1);
        body += "Exec=" + quotedExec(QString::fromLocal8Bit(text)).toUtf8() + '\n';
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
        if (line.startsWith("Exec="))
            return unquotedExec(QString::fromUtf8(line.mid(5)));
    }
    return {};
}

} // namespace platform::registry
