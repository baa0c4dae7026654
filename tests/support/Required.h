// A tool a test needs from the system. Missing, the test is skipped on a developer's machine, but
// under CI=true (where `make test` has installed every test package) it fails: a skip would pass.
#pragma once

#include <QByteArray>
#include <QtTest>

#define PELMORA_REQUIRE(present, what)                                                                       \
    do {                                                                                                     \
        if (!(present)) {                                                                                    \
            if (qgetenv("CI") == "true")                                                                     \
                QFAIL(qPrintable(QStringLiteral("%1 is missing under CI (scripts/install-deps.sh test)")     \
                                     .arg(QStringLiteral(what))));                                           \
            QSKIP(what " is not installed (scripts/install-deps.sh test)");                                  \
        }                                                                                                    \
    } while (false)
