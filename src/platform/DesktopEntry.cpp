/*
 * Carries a command in and out of the Exec value of a desktop entry. quoteExec wraps the command
 * in double quotes with Exec escaping, then applies the string escapes, and unquoteExec undoes
 * both in reverse order. carries rejects any command holding a % or a control character other than
 * newline, tab and carriage return.
 */
#include "platform/DesktopEntry.h"

namespace platform::desktopentry {

bool carries(const QString& command) {
    for (const QChar ch : command) {
        const char16_t c = ch.unicode();
        // For example, "50%" gives false, and a command containing a newline gives true.
        if (c == '%' || ((c < 0x20 || c == 0x7f) && c != '\n' && c != '\t' && c != '\r'))
            return false;
    }
    return true;
}

// For example, a"b becomes "a\"b" after quoting and "a\\"b" as stored.
QString quoteExec(const QString& command) {
    // Inside double quotes " ` $ and backslash take a backslash; "%" is doubled.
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
    // The string escapes keep the value on its one line.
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

QString unquoteExec(const QString& value) {
    QString arg;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end is kept as it is.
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
    // Only a value that both starts and ends with a quote is unquoted; otherwise its backslashes
    // are kept as they are.
    const bool quoted = arg.size() >= 2 && arg.startsWith(QLatin1Char('"')) && arg.endsWith(QLatin1Char('"'));
    const QString inner = quoted ? arg.mid(1, arg.size() - 2) : arg;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // Inside quotes a backslash is dropped and the next character is kept, and %% gives %. For
        // example, "a\"b" has the inner text a\"b, which gives a"b.
        if (quoted && inner[i] == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        else if (inner[i] == QLatin1Char('%') && i + 1 < inner.size() && inner[i + 1] == QLatin1Char('%'))
            ++i;
        command += inner[i];
    }
    return command;
}

} // namespace platform::desktopentry
