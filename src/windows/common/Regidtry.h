// Registry routines of the program: write a value (reporting failures) and delete one (silently).
#pragma once

#include "platform/Registry.h"

#include <QVariant>

namespace Regidtry {

using platform::registry::HKEY;

// Opens hive\subKey, writes the value, closes the key; shows the open and write result codes when
// they are not 0 and goes on regardless.
void pRegSetValue(HKEY hive, const QString& subKey, const QString& valueName, const QVariant& value,
                  quint32 type);
// REG_SZ: the text and a NUL in the ANSI code page; REG_DWORD: 4 bytes; any other type writes nothing.
long pRegWriteValue(HKEY key, const QString& valueName, quint32 type, const QVariant& value);
// Every failure is ignored.
void pRegDeleteValue(HKEY hive, const QString& subKey, const QString& valueName);

} // namespace Regidtry
