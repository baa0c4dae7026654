// The password generator's rules, and what its passwords are made of (not how random they are).
#include "TestPasswordGen.h"
#include "platform/PasswordGenerator.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace gen = platform::passwordgen;

// Lets QTest hold a gen::Rule in a data column and QFETCH read it back.
Q_DECLARE_METATYPE(gen::Rule)

void TestPasswordGen::passwords_data() {
    QTest::addColumn<gen::Rule>("rule");
    QTest::newRow("default: 20, all classes") << gen::Rule();
    // The fields go in this order: length, lower, upper, digits, symbols, words. This is the same
    // order toText writes them in.
    QTest::newRow("8, digits only") << gen::Rule{8, false, false, true, false, 0};
    QTest::newRow("50, letters") << gen::Rule{50, true, true, false, false, 0};
    QTest::newRow("12, symbols and capitals") << gen::Rule{12, false, true, false, true, 0};
    // Eight characters must still hold one of each of the four classes, which is the tightest case
    // for the presence check below.
    QTest::newRow("4 classes in the shortest password") << gen::Rule{8, true, true, true, true, 0};
    QTest::newRow("passphrase of 5") << gen::Rule{20, true, true, true, true, 5};
    // Seven words of six letters plus six hyphens make 48 characters, just inside the 50 limit
    // checked in the loop.
    QTest::newRow("passphrase of 7, the longest") << gen::Rule{20, true, true, true, true, 7};
}

void TestPasswordGen::passwords() {
    QFETCH(gen::Rule, rule);
    QSet<QString> seen;
    // 300 draws per row give both the per-password checks and the repeat count at the end a sample
    // to work on.
    for (int i = 0; i < 300; ++i) {
        const QString p = gen::generate(rule);
        seen.insert(p);
        QVERIFY2(p.size() <= 50, qPrintable(p)); // the Pwd column's limit
        if (rule.words > 0) {
            const QStringList words = p.split(QLatin1Char('-'));
            QCOMPARE(words.size(), rule.words);
            // Each word is three consonant-vowel pairs from the listed letters, so six letters
            // such as "bagiku", and hyphens only join words.
            static const QRegularExpression wordShape(QStringLiteral("^([bdfghjklmnprstvz][aeiou]){3}$"));
            for (const QString& w : words)
                QVERIFY2(wordShape.match(w).hasMatch(), qPrintable(p));
            // Passphrases skip the length and class checks, because the rule's length of 20 does
            // not apply. A 5-word phrase is 34 characters.
            continue;
        }
        QCOMPARE(p.size(), rule.length);
        // Pairs each switch of the rule with the generator's own character set, so the test
        // follows those sets as they stand.
        const QList<QPair<bool, QString>> classes = {{rule.lower, gen::Lower},
                                                     {rule.upper, gen::Upper},
                                                     {rule.digits, gen::Digits},
                                                     {rule.symbols, gen::Symbols}};
        QString allowed;
        for (const auto& [on, set] : classes)
            if (on)
                allowed += set;
        // Every character must come from an enabled set.
        for (const QChar c : p)
            QVERIFY2(allowed.contains(c), qPrintable(QStringLiteral("%1 in %2").arg(c).arg(p)));
        // Each enabled set must also show up at least once.
        for (const auto& [on, set] : classes) {
            if (!on)
                continue;
            bool present = false;
            for (const QChar c : p)
                present = present || set.contains(c);
            QVERIFY2(present, qPrintable(QStringLiteral("no character of %1 in %2").arg(set, p)));
        }
    }
    // Not one password over and over (8 digits: a few repeats among 300 are possible).
    QVERIFY2(seen.size() >= 290, qPrintable(QString::number(seen.size())));
}

void TestPasswordGen::ruleText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("nothing stored yet: defaults") << ""
                                                  << "len=20;lower=1;upper=1;digits=1;symbols=1;words=0";
    QTest::newRow("round trip") << "len=32;lower=0;upper=1;digits=1;symbols=0;words=0"
                                << "len=32;lower=0;upper=1;digits=1;symbols=0;words=0";
    QTest::newRow("passphrase") << "words=5"
                                << "len=20;lower=1;upper=1;digits=1;symbols=1;words=5";
    QTest::newRow("limits") << "len=500;words=99"
                            << "len=50;lower=1;upper=1;digits=1;symbols=1;words=7";
    QTest::newRow("too short, too few words") << "len=2;words=1"
                                              << "len=8;lower=1;upper=1;digits=1;symbols=1;words=3";
    QTest::newRow("no class left: small letters") << "lower=0;upper=0;digits=0;symbols=0"
                                                  << "len=20;lower=1;upper=0;digits=0;symbols=0;words=0";
    QTest::newRow("garbage kept out") << "len=abc;;=;upper=x;foo=1"
                                      << "len=20;lower=1;upper=1;digits=1;symbols=1;words=0";
}

void TestPasswordGen::ruleText() {
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    // Parsing and writing back gives the normalized text. Missing keys take defaults and
    // unreadable entries are dropped. len 500 becomes 50 and 2 becomes 8, words 99 becomes 7 and 1
    // becomes 3, and a rule with every class off turns lower back on.
    QCOMPARE(gen::Rule::fromText(text).toText(), normalized);
}

QTEST_GUILESS_MAIN(TestPasswordGen)
