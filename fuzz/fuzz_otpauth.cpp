// libFuzzer target for the one-time-code line of a record's notes: any notes give a secret or none,
// never a crash; a secret read gives a code of exactly its digits and a countdown within its period.
#include "platform/Totp.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what, const QString& notes, const QString& value) {
    std::fprintf(stderr, "%s\n  notes: \"%s\"\n  value: \"%s\"\n", what, notes.toUtf8().constData(),
                 value.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace totp = platform::totp;
    // The first eight bytes, when there are that many, are the moment; the rest the notes.
    qint64 when = 0;
    if (size >= 8) {
        for (int i = 0; i < 8; ++i)
            when = qint64((quint64(when) << 8) | data[i]);
        data += 8;
        size -= 8;
    }
    const QString notes = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto secret = totp::fromNotes(notes);
    if (!secret)
        return 0;
    if (secret->key.isEmpty() || secret->digits < 6 || secret->period < 1)
        fault("an unusable secret was read", notes, QString::number(secret->digits));
    const QString code = totp::code(*secret, when);
    if (code.size() != secret->digits)
        fault("a code of the wrong length", notes, code);
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            fault("a code that is not all digits", notes, code);
    const int left = totp::secondsLeft(*secret, when);
    if (left < 1 || left > secret->period)
        fault("a countdown outside the period", notes, QString::number(left));
    return 0;
}
