// libFuzzer target for the connection string: whatever the folder and the key hold, the text the
// program builds names exactly that file and that key when it is read back.
#include "data/Connection.h"
#include "data/DbError.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what, const QString& text, const QString& expected, const QString& got) {
    std::fprintf(stderr, "%s\n  string:   \"%s\"\n  expected: \"%s\"\n  got:      \"%s\"\n", what,
                 text.toUtf8().constData(), expected.toUtf8().constData(), got.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // The path, a NUL, the key (no NUL: the key is the whole rest).
    const QByteArray input(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QString path = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString password = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));
    if (path.isEmpty() || path.contains(QChar(0)) || password.contains(QChar(0)))
        return 0; // no folder has an empty name; paths and keys hold no NUL

    const QString text = data::ConnectionString::build(path, password);
    data::ConnectionString parsed;
    try {
        parsed = data::ConnectionString::parse(text);
    } catch (const data::DbError& e) {
        fault("the built string does not parse", text, path, e.description());
    }
    if (parsed.dataSource != path)
        fault("Data Source differs", text, path, parsed.dataSource);
    if (parsed.password != password)
        fault("the password differs", text, password, parsed.password);
    if (parsed.provider != QLatin1String("Microsoft.Jet.OLEDB.4.0"))
        fault("the provider differs", text, QStringLiteral("Microsoft.Jet.OLEDB.4.0"), parsed.provider);
    return 0;
}
