// The pages shown in a real headless Chromium through the browser seam: the window's outer size, and
// the page as the browser reads it from the written file, pictures included.
#include "AboutFixture.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "support/Required.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <QThread>

// Each row clicks one About link, waits for the browser window, checks its outer size, the title,
// the URL and the number of pictures that loaded, then checks that a second click opens another
// window.
class TestAboutPages : public QObject {
    Q_OBJECT

    QTemporaryDir home;

private Q_SLOTS:
    // Without a browser that findProgram finds, the test cannot run; XDG_DATA_HOME goes to a
    // temporary folder that lives as long as the test object.
    void initTestCase() {
        PELMORA_REQUIRE(!platform::Browser::findProgram().isEmpty(), "a Chromium-family browser or Firefox");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
    }
    // The browser is quit once, after every row.
    void cleanupTestCase() { platform::Browser::instance().quit(); }

    void pageWindows_data() {
        QTest::addColumn<int>("link"); // -1: ImageHelp
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("pictures");
        // 9000 x 7000 and 9500 x 7200 twips at 15 twips a pixel.
        QTest::newRow("help") << -1 << QStringLiteral("PelmoraHelp.mht") << QSize(600, 467)
                              << QStringLiteral("PelmoraExp Help") << 8;
        // 9500 / 15 = 633.3, shown as 633, and 7200 / 15 = 480; the help row has 9000 / 15 = 600
        // and 7000 / 15 = 466.7, shown as 467.
        QTest::newRow("Apparitions") << 3 << QStringLiteral("VarnOverview.mht") << QSize(633, 480)
                                     << QStringLiteral("Varnholt - Apparitions") << 0;
        QTest::newRow("Messages") << 4 << QStringLiteral("VarnMessages.html") << QSize(633, 480)
                                  << QStringLiteral("Varnholt - Messages") << 0;
    }
    void pageWindows() {
        QFETCH(int, link);
        QFETCH(QString, fileName);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QFETCH(int, pictures);
        AboutFolder folder;
        Form38* f = forms::get<Form38>();
        QTest::mouseClick(link < 0 ? f->ImageHelp : f->LabelAboutHyperLink[link], Qt::LeftButton);
        // The fixture's opener records every desktop open, so an empty list means the page went to
        // the browser.
        QVERIFY(folder.opened.isEmpty()); // the browser shows it, not the desktop
        platform::BrowserWindow* window = f->lastBrowser();
        QVERIFY(window);
        QString error;
        // waitFor polls until the window is no longer busy; any error it reported is checked next.
        QVERIFY(waitFor([&] { return !window->busy(&error); }));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(window->keepDocument(&error));
        QVERIFY(waitFor([&] { return window->readyState(&error) == QLatin1String("complete"); }));
        QCOMPARE(window->bounds(&error).size(), size);
        // The function returns title, address and the count of images with a natural width above
        // 0, which are the pictures that actually loaded.
        const QJsonValue seen = window->callOnDocument(
            QStringLiteral("function() { return [this.title, this.location.href,"
                           " Array.from(this.images).filter(i => i.naturalWidth > 0).length]; }"),
            {}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(seen[0].toString(), title);
        // Firefox, which reads no MIME HTML, is shown the page unpacked beside its file.
        const bool unpacked = platform::Browser::familyOf(platform::Browser::findProgram()) ==
                                  platform::Browser::Family::Firefox &&
                              fileName.endsWith(QLatin1String(".mht"));
        const QString shown =
            unpacked ? QFileInfo(fileName).completeBaseName() + QStringLiteral(".html") : fileName;
        // The written file exists even when Firefox is shown the unpacked copy.
        QVERIFY(QFileInfo::exists(folder.file(fileName)));
        // For PelmoraHelp.mht under Firefox, completeBaseName drops only the last suffix, so the
        // expected address is that of PelmoraHelp.html in the program folder.
        QCOMPARE(seen[1].toString(), QUrl::fromLocalFile(folder.file(shown)).toString(QUrl::FullyEncoded));
        QCOMPARE(seen[2].toInt(), pictures);

        // A second click opens a second window.
        const QString first = window->id();
        QTest::mouseClick(link < 0 ? f->ImageHelp : f->LabelAboutHyperLink[link], Qt::LeftButton);
        QVERIFY(f->lastBrowser());
        // Different ids mean a new window, not the first one reused.
        QVERIFY(f->lastBrowser()->id() != first);
        f->lastBrowser()->close();
    }
};

QTEST_MAIN(TestAboutPages)
#include "tst_aboutpages.moc"
