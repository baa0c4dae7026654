// Which names beside the database are sync engines' conflict copies of it.
#include "app/ConflictCopies.h"

#include <QTest>

// Each row is a name beside Pelmora.mdb and whether isConflictCopy counts it as a conflict copy of
// that database.
class TestConflictCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copy");
        QTest::newRow("Syncthing") << "Pelmora.sync-conflict-20261214-195000-ABCD3FG.mdb" << true;
        QTest::newRow("Nextcloud") << "Pelmora (conflicted copy 2026-12-14 195000).mdb" << true;
        QTest::newRow("Dropbox") << "Pelmora (Jane's conflicted copy 2026-12-14).mdb" << true;
        QTest::newRow("Dropbox, a second one")
            << "Pelmora (Jane's conflicted copy 2026-12-14 (1)).mdb" << true;
        QTest::newRow("ownCloud") << "Pelmora_conflict-20261214-195000.mdb" << true;
        QTest::newRow("the database itself") << "Pelmora.mdb" << false;
        // A suffix after the database's extension puts a name out, so a merged copy no longer
        // matches.
        QTest::newRow("merged already")
            << "Pelmora.sync-conflict-20261214-195000-ABCD3FG.mdb.merged" << false;
        QTest::newRow("another file's copy") << "Notes.sync-conflict-20261214-195000-ABCD3FG.mdb" << false;
        QTest::newRow("the program's own backup") << "PelmoraWas.mdb" << false;
        // The leading dot name and the .tmp suffix both put this name out.
        QTest::newRow("a sync engine's partial download")
            << ".syncthing.Pelmora.sync-conflict-20261214-195000-ABCD3FG.mdb.tmp" << false;
        // Only the database's own extension counts, even with a valid conflict marker.
        QTest::newRow("a copy under another extension")
            << "Pelmora.sync-conflict-20261214-195000-ABCD3FG.bak" << false;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(bool, copy);
        QCOMPARE(ConflictCopies::isConflictCopy(name, QStringLiteral("Pelmora.mdb")), copy);
        // For each real copy, the name mergedName gives must no longer count, so renaming a copy
        // to it takes the copy out of the set.
        if (copy)
            QVERIFY(!ConflictCopies::isConflictCopy(ConflictCopies::mergedName(name),
                                                    QStringLiteral("Pelmora.mdb")));
    }
};

QTEST_GUILESS_MAIN(TestConflictCopies)
#include "tst_conflictcopies.moc"
