// Reads a file keyed by a master password, as the program would after the login: prints each row of
// the query's first column on a line. For scripts that check what the program stored.
#include "data/KeyRing.h"
#include "data/SqliteDb.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: %s FILE PASSWORD SQL\n", argv[0]);
        return 2;
    }
    try {
        data::KeyRing ring;
        ring.derive(args[2], data::KeyRing::fileSalt(args[1]));
        data::SqliteDb db(args[1], ring.token());
        data::Statement query(db, args[3], false);
        while (query.step())
            std::printf("%s\n", qPrintable(query.value(0, data::ColumnType::Text).toString()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
