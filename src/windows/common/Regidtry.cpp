/*
 * Wraps the platform registry calls: pRegSetValue opens the key, hands it to pRegWriteValue to
 * encode the value by its type, and closes it, and pRegDeleteValue follows the same order of open,
 * act and close.
 */
#include "windows/common/Regidtry.h"

#include "windows/common/MsgBox.h"

#include <QtEndian>

namespace Regidtry {
namespace reg = platform::registry;

namespace {
constexpr quint32 AllAccess = 0x3F;
}

void pRegSetValue(HKEY hive, const QString& subKey, const QString& valueName, const QVariant& value,
                  quint32 type) {
    HKEY key = 0;
    const long opened = reg::RegOpenKeyExA(hive, subKey, 0, AllAccess, &key);
    if (opened != reg::ERROR_SUCCESS)
        MsgBox(QStringLiteral("RegOpenKey error - ") + QString::number(opened));
    const long written = pRegWriteValue(key, valueName, type, value);
    if (written != reg::ERROR_SUCCESS)
        MsgBox(QStringLiteral("SetValue error - ") + QString::number(written));
    reg::RegCloseKey(key);
}

long pRegWriteValue(HKEY key, const QString& valueName, quint32 type, const QVariant& value) {
    switch (type) {
    case reg::REG_SZ: {
        // The trailing NUL is counted in the written bytes, so "ab" goes out as three bytes.
        const QByteArray bytes = value.toString().toLocal8Bit() + '\0';
        return reg::RegSetValueExA(key, valueName, 0, reg::REG_SZ, bytes);
    }
    case reg::REG_DWORD: {
        QByteArray bytes(4, '\0');
        // Stored low byte first whatever the host's byte order: 1 becomes 01 00 00 00.
        qToLittleEndian<quint32>(value.toUInt(), bytes.data());
        return reg::RegSetValueExA(key, valueName, 0, reg::REG_DWORD, bytes);
    }
    default:
        // Other types report success, so pRegSetValue shows no error for them.
        return reg::ERROR_SUCCESS;
    }
}

void pRegDeleteValue(HKEY hive, const QString& subKey, const QString& valueName) {
    HKEY key = 0;
    reg::RegOpenKeyExA(hive, subKey, 0, AllAccess, &key);
    reg::RegDeleteValueA(key, valueName);
    reg::RegCloseKey(key);
}

} // namespace Regidtry
