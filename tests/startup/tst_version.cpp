// Built at another version than the program's own (see CMakeLists.txt): the template, the version
// the check compares and the welcome window's labels all follow the one definition.
#include "app/Module1.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Template.h"
#include "support/DatabaseFiles.h"
#include "windows/about/Form38.h"
#include "windows/common/Forms.h"
#include "windows/startup/Form8.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

class TestVersion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { forms::dropAll(); }

    void versionCheckAndTemplateAgree() {
        QCOMPARE(Module1::AppMajor, 2031);
        QCOMPARE(Module1::AppMinor, 7);
        QCOMPARE(Module1::versionText(), QStringLiteral("2031.7"));
        QCOMPARE(data::Template::version(), QStringLiteral("2031.7"));

        // A database new from the template needs no update at the next start.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Pelmora.mdb"));
        data::Template::write(path, QStringLiteral("k"));
        data::Connection cn;
        cn.Open(connectionStringFor(path, QStringLiteral("k")));
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        rs.setAbsolutePosition(1);
        QCOMPARE(rs.Fields(QStringLiteral("Options1")).Value().toString(), Module1::versionText());
    }

    void welcomeWindowShowsIt() {
        Form8* welcome = forms::get<Form8>();
        QCOMPARE(welcome->LabelButtom->text(), QStringLiteral("PelmoraExp V2031.7"));
        QCOMPARE(welcome->LabelButtom1->text(), QStringLiteral("PelmoraExp V2031.7"));
    }

    void aboutWindowShowsIt() {
        Form38* about = forms::get<Form38>();
        QCOMPARE(about->LabelAbout[4]->text(), QStringLiteral("V2031.7"));
    }
};

QTEST_MAIN(TestVersion)
#include "tst_version.moc"
