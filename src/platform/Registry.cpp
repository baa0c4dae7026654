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
// " ` $ and backslash escaped by a backslash; then the file format doubles each backslash.
QString quotedExec(const QString& command) {
    QString arg;
    for (const QChar ch : command) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') ||
            ch == QLatin1Char('\\'))
            arg += QLatin1Char('\\');
        arg += ch;
    }
    arg = QLatin1Char('"') + arg + QLatin1Char('"');
    arg.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return arg;
}

QString unquotedExec(QString value) {
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
            ++i;
        unescaped += value[i];
    }
    if (unescaped.size() >= 2 && unescaped.startsWith(QLatin1Char('"')) &&
        unescaped.endsWith(QLatin1Char('"'))) {
        QString inner;
        const QString quoted = unescaped.mid(1, unescaped.size() - 2);
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == QLatin1Char('\\') && i + 1 < quoted.size())
                ++i;
            inner += quoted[i];
        }
        return inner;
    }
    return unescaped;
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
    QDir().mkpath(folder);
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
    QSaveFile file(entryPath(*it, valueName));
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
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
