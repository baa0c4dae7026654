// The Exec key of a desktop entry holding one program path: its quoting and the reading back.
#pragma once

#include <QString>

namespace platform::desktopentry {

// True when an Exec line can hold command as it is: no control character other than line break, tab
// and carriage return (the file format has escapes for those only), and no "%", which GLib takes
// for a field code when it looks the program up, before it undoes "%%".
bool carries(const QString& command);

// The Exec value that runs command, one argument with no field codes: quoted as the desktop entry
// format says (a "%" doubled), then with the string escapes of the file format. For a command that
// carries() refuses, the value still reads back, but not every reader runs it.
QString quoteExec(const QString& command);

// The reverse: string escapes, one quoted (or bare) argument, then "%%".
QString unquoteExec(const QString& value);

} // namespace platform::desktopentry
