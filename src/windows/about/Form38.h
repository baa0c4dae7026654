// about window: name, version and maker, links, and the help and information pages
#pragma once

#include "windows/common/ClickLabel.h"
#include "windows/common/ControlArray.h"
#include "windows/common/Form.h"

#include <QString>
#include <memory>

class QFrame;
class QLabel;

namespace platform {
class BrowserWindow;
}

class Form38 : public Form {
    Q_OBJECT

public:
    // The maker's addresses shown and opened by LabelAboutHyperLink(0) and (1).
    static inline const QString MakerMail = QStringLiteral("info@orvanelabs.example");
    static inline const QString MakerSite = QStringLiteral("www.orvanelabs.example");
    // The information site opened by LabelAboutHyperLink(2).
    static inline const QString InformationSite = QStringLiteral("https://www.varnholt.example/");

    // A page stored in the program: the resource it is written from and the file it is written to.
    struct Page {
        int resource;
        QString fileName;
        double widthTwips;
        double heightTwips;
        bool resizable;
    };
    static const Page HelpPage;
    static const Page OverviewPage;
    static const Page MessagesPage;

    // The bytes of resource 108, 109 or 110; empty for any other.
    static QByteArray resourceBytes(int resource);
    // Writes the page's file anew from its resource, in AppPath, or in the user's cache folder when
    // AppPath cannot be written; returns its path, or an empty text with error set.
    static QString writePage(const Page& page, QString* error);
    // The HTML page inside a MIME HTML file, its pictures in it as data addresses: for browsers that
    // do not read MIME HTML (Firefox). Empty when mht holds no HTML page.
    static QByteArray htmlOfMht(const QByteArray& mht);
    // Writes htmlOfMht() of the MIME HTML file at path beside it, as <name>.html; returns its path,
    // or an empty text with error set.
    static QString writeUnpacked(const QString& path, QString* error);
    // The user's cache folder for pages, $XDG_CACHE_HOME/PelmoraExp.
    static QString cacheFolder();

    Form38();
    ~Form38() override;

    void LabelAboutHyperLink_Click(int index);
    void ImageHelp_Click();

    QWidget* Picture8;
    QWidget* Picture6;
    QLabel* PicLogo;
    QWidget* Picture11;
    QLabel* LabelButtom1;
    QLabel* LabelButtom;
    ControlArray<QLabel> LabelAbout;
    ControlArray<ClickLabel> LabelAboutHyperLink;
    ControlArray<QFrame> Line1;
    QWidget* Picture7;
    ClickLabel* ImageHelp;
    // Which browser Go and the help pages use.
    QLabel* LabelBrowser;

    // The browser window opened last; null before the first page.
    platform::BrowserWindow* lastBrowser() const { return browser_.get(); }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPage(const Page& page);

    std::unique_ptr<platform::BrowserWindow> browser_;
};
