// libFuzzer target for the Exec line of the start-at-login entry: any command quoted and read back is
// the same command; a command the line carries gives one line of printable characters with no lone
// "%"; and reading any text back never fails.
#include "platform/DesktopEntry.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what, const QString& command, const QString& value) {
    std::fprintf(stderr, "%s\n  command: \"%s\"\n  value: \"%s\"\n", what, command.toUtf8().constData(),
                 value.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace entry = platform::desktopentry;
    const QString command = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString value = entry::quoteExec(command);
    if (entry::unquoteExec(value) != command)
        fault("the command read back is another", command, value);
    if (entry::carries(command)) {
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char16_t c = value[i].unicode();
            if (c < 0x20 || c == 0x7f)
                fault("a control character in the value", command, value);
            if (c == '%') {
                if (i + 1 == value.size() || value[i + 1] != QLatin1Char('%'))
                    fault("a lone % in the value", command, value);
                ++i;
            }
        }
    }
    // Whatever the file holds, reading it back gives some text.
    (void)entry::unquoteExec(command);
    return 0;
}
