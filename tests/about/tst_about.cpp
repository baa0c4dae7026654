// The About window without a browser: its texts and layout, the links the desktop opens, and the
// pages written from the program's resources and handed to the desktop.
#include "AboutFixture.h"
#include "LauncherFixture.h"
#include "Version.h"
#include "support/ReadOnlyFolder.h"
#include "windows/common/TwipsGeometry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString SourceFolder = QStringLiteral(PELMORA_SOURCE_DIR);

// What a page must be: its resource, the click that opens it, and the file it is written to.
QWidget* opener(Form38* f, int link) {
    if (link == -2)
        return f->LabelAbout[1];
    return link < 0 ? f->ImageHelp : f->LabelAboutHyperLink[link];
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { qputenv("PELMORA_BROWSER", "/nonexistent/browser"); }
    void cleanup() { qunsetenv("PELMORA_BROWSER"); }

    void windowTextsAndVersion() {
        AboutFolder folder;
        Form38* f = forms::get<Form38>();
        QCOMPARE(f->windowTitle(), QStringLiteral(" Orvane Labs"));
        QCOMPARE(f->LabelAbout[4]->text(), QStringLiteral("V") + pelmora::version::text());
        QCOMPARE(f->LabelAbout[5]->text(), QStringLiteral("Orvane Labs"));
        QCOMPARE(f->LabelAbout[6]->text(), QStringLiteral("Varnholt"));
        QCOMPARE(f->LabelAbout[1]->text(), QStringLiteral("Help"));
        QCOMPARE(f->LabelButtom->text(), QStringLiteral("PelmoraExp"));
        QCOMPARE(f->LabelButtom1->text(), QStringLiteral("PelmoraExp"));
        const QStringList links{Form38::MakerMail, Form38::MakerSite,
                                QStringLiteral("Visit Varnholt Web / Free Downloads"),
                                QStringLiteral("Apparitions"), QStringLiteral("Messages")};
        for (int i = 0; i < links.size(); ++i) {
            QCOMPARE(f->LabelAboutHyperLink[i]->text(), links[i]);
            QVERIFY(f->LabelAboutHyperLink[i]->font().underline());
            QCOMPARE(f->LabelAboutHyperLink[i]->accessibleName(), links[i]);
        }
        QCOMPARE(f->ImageHelp->toolTip(), QStringLiteral("Help"));
        QCOMPARE(f->ImageHelp->accessibleName(), QStringLiteral("Help"));
        QCOMPARE(geometryTwips(f->ImageHelp).size(), QSizeF(240, 240));
        QCOMPARE(geometryTwips(f).size(), QSizeF(4080, 5055));
        QCOMPARE(f->objectName(), QStringLiteral("Form38"));
        QCOMPARE(f->Line1[1]->objectName(), QStringLiteral("Line1(1)"));
    }

    // The window says which browser Go uses: the one named in PELMORA_BROWSER, else the desktop's
    // default when it is one Go drives, else the first found. Programs and the desktop's answers are
    // small scripts on a PATH of their own.
    void whichBrowserGoUses_data() {
        QTest::addColumn<QStringList>("programs"); // on PATH
        QTest::addColumn<QString>("chosen");       // PELMORA_BROWSER
        QTest::addColumn<QString>("settings");     // what xdg-settings says; none: it is not there
        QTest::addColumn<QString>("mime");         // what xdg-mime says; none: it is not there
        QTest::addColumn<QString>("text");
        const QStringList both{QStringLiteral("chromium"), QStringLiteral("firefox-esr")};
        QTest::newRow("none at all") << QStringList() << QString() << QString() << QString()
                                     << QStringLiteral("Go finds no browser");
        QTest::newRow("chosen one missing") << both << QStringLiteral("/nonexistent/browser") << QString()
                                            << QString() << QStringLiteral("Go finds no browser");
        QTest::newRow("chosen over the default")
            << both << QStringLiteral("chromium") << QStringLiteral("firefox-esr.desktop") << QString()
            << QStringLiteral("Go uses Chromium");
        QTest::newRow("default Firefox") << both << QString() << QStringLiteral("firefox-esr.desktop")
                                         << QString() << QStringLiteral("Go uses Firefox");
        QTest::newRow("default Chromium")
            << both << QString() << QStringLiteral("chromium.desktop")
            << QStringLiteral("firefox-esr.desktop") << QStringLiteral("Go uses Chromium");
        QTest::newRow("default from the https handler")
            << both << QString() << QString() << QStringLiteral("firefox-esr.desktop")
            << QStringLiteral("Go uses Firefox");
        QTest::newRow("default not driven: first found")
            << both << QString() << QStringLiteral("lynx.desktop") << QString()
            << QStringLiteral("Go uses Chromium");
        QTest::newRow("default not installed: first found")
            << QStringList{QStringLiteral("firefox-esr")} << QString() << QStringLiteral("chromium.desktop")
            << QString() << QStringLiteral("Go uses Firefox");
        QTest::newRow("only Firefox") << QStringList{QStringLiteral("firefox-esr")} << QString() << QString()
                                      << QString() << QStringLiteral("Go uses Firefox");
    }
    void whichBrowserGoUses() {
        QFETCH(QStringList, programs);
        QFETCH(QString, chosen);
        QFETCH(QString, settings);
        QFETCH(QString, mime);
        QFETCH(QString, text);
        QTemporaryDir bin;
        const auto script = [&](const QString& name, const QByteArray& body) {
            QFile f(bin.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + body);
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        for (const QString& p : programs)
            script(p, "exit 0\n");
        if (!settings.isNull())
            script(QStringLiteral("xdg-settings"), "echo " + settings.toUtf8() + "\n");
        if (!mime.isNull())
            script(QStringLiteral("xdg-mime"), "echo " + mime.toUtf8() + "\n");
        const QByteArray path = qgetenv("PATH");
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("PATH", bin.path().toUtf8());
        // No desktop entries: the entry's name is what says the program.
        qputenv("XDG_DATA_DIRS", bin.filePath(QStringLiteral("none")).toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            qputenv("XDG_DATA_DIRS", dataDirs);
        });
        if (chosen.isEmpty())
            qunsetenv("PELMORA_BROWSER");
        else
            qputenv("PELMORA_BROWSER", chosen.toUtf8());
        AboutFolder folder;
        Form38* f = forms::get<Form38>();
        f->show();
        QCOMPARE(f->LabelBrowser->text(), text);
        QVERIFY(f->LabelBrowser->isVisible());
    }

    // The ramp in Picture11: from 220 by 0.01 a twip, one vertical line each.
    void rampAndLogo() {
        AboutFolder folder;
        Form38* f = forms::get<Form38>();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        const QImage ramp = f->Picture11->grab().toImage();
        QCOMPARE(QColor(ramp.pixel(0, ramp.height() - 1)).red(), 220);
        // The column at pixel 100 is the line at twip 1500: 220 + 1501 * 0.01 = 235.01.
        QCOMPARE(QColor(ramp.pixel(100, ramp.height() - 1)).red(), 235);
        QCOMPARE(QColor(ramp.pixel(100, ramp.height() - 1)).blue(), 235);

        // On activation the logo is centred in Picture6, above Picture11.
        f->PicLogo->move(0, 0);
        f->activateWindow();
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(f, &activate);
        const int left = (f->Picture6->width() - f->PicLogo->width()) / 2;
        const int top = (f->Picture11->y() - f->PicLogo->height()) / 2;
        QVERIFY(qAbs(f->PicLogo->x() - left) <= 1);
        QVERIFY(qAbs(f->PicLogo->y() - top) <= 1);
    }

    // The maker's mail and web site and the information site open with the desktop's handler.
    void shellLinks() {
        AboutFolder folder;
        Form38* f = forms::get<Form38>();
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(f->LabelAboutHyperLink[i], Qt::LeftButton);
        QCOMPARE(folder.opened,
                 QStringList({QStringLiteral("mailto:") + Form38::MakerMail,
                              QStringLiteral("https://") + Form38::MakerSite + QLatin1Char('/'),
                              Form38::InformationSite}));
        // The keyboard reaches them too.
        f->show();
        f->LabelAboutHyperLink[2]->setFocus();
        QTest::keyClick(f, Qt::Key_Return);
        QCOMPARE(folder.opened.size(), 4);
        QCOMPARE(folder.opened.last(), Form38::InformationSite);
    }

    // Each page is written byte for byte from its resource, over an existing file, anew on every
    // click; without a browser the desktop's handler opens it.
    void pagesWrittenFromTheirResources_data() {
        QTest::addColumn<int>("link"); // -1: ImageHelp, -2: the caption "Help" beside it
        QTest::addColumn<int>("resource");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("help") << -1 << 108 << QStringLiteral("PelmoraHelp.mht");
        QTest::newRow("help, by its caption") << -2 << 108 << QStringLiteral("PelmoraHelp.mht");
        QTest::newRow("Apparitions") << 3 << 109 << QStringLiteral("VarnOverview.mht");
        QTest::newRow("Messages") << 4 << 110 << QStringLiteral("VarnMessages.html");
    }
    void pagesWrittenFromTheirResources() {
        QFETCH(int, link);
        QFETCH(int, resource);
        QFETCH(QString, fileName);
        AboutFolder folder;
        Form38* f = forms::get<Form38>();
        const QByteArray bytes = Form38::resourceBytes(resource);
        QVERIFY(bytes.size() > 500);
        const QString path = folder.file(fileName);
        AboutFolder::write(path, QByteArray(bytes.size() * 2, 'x')); // longer and different
        QTest::mouseClick(opener(f, link), Qt::LeftButton);
        QCOMPARE(AboutFolder::read(path), bytes);
        QCOMPARE(folder.opened, QStringList{path});

        AboutFolder::write(path, "changed by hand");
        QTest::mouseClick(opener(f, link), Qt::LeftButton);
        QCOMPARE(AboutFolder::read(path), bytes);
        QCOMPARE(folder.opened, QStringList({path, path}));
        QCOMPARE(QDir(folder.programDir.path()).entryList(QDir::Files), QStringList{fileName});
    }

    // The resources are the pages as written: the plain page is its source file; the MIME HTML pages
    // hold their HTML and every picture the page shows, with the CRLF line ends browsers need.
    void pageResources() {
        QCOMPARE(Form38::resourceBytes(110),
                 AboutFolder::read(SourceFolder + QStringLiteral("/VarnMessages.html")));
        QVERIFY(Form38::resourceBytes(107).isEmpty());
        QVERIFY(Form38::resourceBytes(111).isEmpty());
        for (int resource : {108, 109}) {
            const QByteArray mht = Form38::resourceBytes(resource);
            QVERIFY(mht.startsWith("From: "));
            QVERIFY(mht.contains("Content-Type: multipart/related;\r\n\ttype=\"text/html\""));
            QCOMPARE(mht.count("\n"), mht.count("\r\n"));
        }
        const QByteArray help = Form38::resourceBytes(108);
        QVERIFY(help.contains("Subject: PelmoraExp Help\r\n"));
        // The page's text without its soft line breaks (quoted-printable).
        const QByteArray text = QByteArray(help).replace("=\r\n", "");
        for (const char* section : {"The tray icon", "Auto-login and the records window", "Forms Fill",
                                    "Accounts, Links and Shortcuts lists", "Changing the password",
                                    "Tools &amp; Options", "Where the database lives", "PELMORA_DB_PASSWORD",
                                    "Cautions", "Compact DataBase", "Backing up"})
            QVERIFY2(text.contains(section), section);
        // Each picture is inside, as the bytes of its file.
        for (const char* picture :
             {"common/icon48.png", "common/logo.png", "records/go.png", "formsfill/copy.png"}) {
            const QString path = QStringLiteral(PELMORA_RESOURCES_DIR "/") + QLatin1String(picture);
            const QByteArray name = QFileInfo(path).fileName().toUtf8();
            const QByteArray part = QByteArray("Content-ID: <" + name + ">\r\n\r\n");
            QVERIFY2(help.contains(part), name.constData());
            QVERIFY2(help.contains(QByteArray("cid:" + name)), name.constData());
            const QByteArray encoded = AboutFolder::read(path).toBase64();
            const qsizetype at = help.indexOf(part);
            const qsizetype end = help.indexOf("--", at + 1);
            QCOMPARE(QByteArray(help.mid(at, end - at)).split('\n').mid(2).join().replace("\r", ""), encoded);
        }
    }

    // A program folder that cannot be written (a read-only medium): the page goes to the user's cache
    // folder and opens from there.
    void readOnlyProgramFolder() {
        AboutFolder folder;
        ReadOnlyFolder readOnly(folder.programDir.path());
        if (!readOnly.ok())
            QSKIP("this machine cannot make a read-only folder");
        Module1::AppPath = readOnly.path();
        Form38* f = forms::get<Form38>();
        QTest::mouseClick(f->ImageHelp, Qt::LeftButton);
        const QString cached = folder.cacheDir.filePath(QStringLiteral("PelmoraExp/PelmoraHelp.mht"));
        QCOMPARE(folder.opened, QStringList{cached});
        QCOMPARE(AboutFolder::read(cached), Form38::resourceBytes(108));
        QVERIFY(!QFileInfo::exists(readOnly.filePath(QStringLiteral("PelmoraHelp.mht"))));
    }

    // The launcher's "About & Help" hides the launcher and shows the About window; the launcher's
    // next window closes it.
    void launcherItem() {
        ProgramFolder program;
        Form4* launcher = forms::get<Form4>();
        launcher->show();
        launcher->Label7_Click(0);
        QVERIFY(!launcher->isVisible());
        QVERIFY(forms::isLoaded<Form38>());
        QVERIFY(forms::find<Form38>()->isVisible());
        launcher->pUnload_Frms();
        QVERIFY(!forms::isLoaded<Form38>());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
