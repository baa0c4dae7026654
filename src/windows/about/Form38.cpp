/*
 * Builds a fixed-size about window out of panels and labels placed in twips, and shows three pages
 * stored as resources in a browser window. The constructor lays out the widgets and loads the
 * control-array elements. Form_Load fills in the version and the browser's name and paints the
 * grey ramp, and Form_Activate centres the logo. A click on a link or on the help picture reaches
 * LabelAboutHyperLink_Click or ImageHelp_Click, which either opens an address through the desktop
 * shell or calls showPage. showPage writes the page with writePage, unpacks MIME HTML with
 * writeUnpacked when the browser is Firefox, and keeps the opened window in browser_.
 */
#include "windows/about/Form38.h"

#include "app/Module1.h"
#include "platform/Browser.h"
#include "platform/BrowserWindow.h"
#include "platform/DoEvents.h"
#include "platform/Shell.h"
#include "platform/Twips.h"
#include "resources/common/Pictures.h"
#include "windows/common/GreyRamp.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/TabOrder.h"
#include "windows/common/TwipsGeometry.h"
#include "windows/common/WindowLook.h"
#include "windows/startup/ScreenTwips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <functional>

// Each Page holds a resource number, a file name, a window size in twips and whether that window
// is resizable; resourceBytes finds a page by its number, so the three numbers must stay distinct.
const Form38::Page Form38::HelpPage{108, QStringLiteral("PelmoraHelp.mht"), 9000, 7000, false};
const Form38::Page Form38::OverviewPage{109, QStringLiteral("VarnOverview.mht"), 9500, 7200, true};
const Form38::Page Form38::MessagesPage{110, QStringLiteral("VarnMessages.html"), 9500, 7200, true};

namespace {

const QColor Background(0xEB, 0xEB, 0xEB);
const QColor Navy(0, 0, 0x80);              // &H00800000&
const QColor LinkColour(0x51, 0x51, 0x7D);  // &H007D5151&
const QColor LineColour(0x44, 0x44, 0x66);  // &H00664444&
const QColor PanelColour(0xC2, 0xC9, 0xED); // &H00EDC9C2&
const QColor ShadowColour(0xA0, 0xA0, 0xA0);

constexpr double ClientWidth = 4080;
constexpr double ClientHeight = 5055;
constexpr double PanelLeft = 180;
constexpr double PanelWidth = 3720;
constexpr double TitleTop = 120;
constexpr double TitleHeight = 2640;
constexpr double RampTop = 1200;
constexpr double Shadow = 30; // the white copy of the name sits this far right and down
constexpr double LogoWidth = 3150;

// The palette is copied, one role is changed and the copy is set back, so every other role keeps
// its value.
void setColour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

QWidget* panel(QWidget* parent, const QString& name, const QColor& colour) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    // A plain QWidget paints no background unless auto-fill is on; without it the Window colour
    // set below would not show.
    w->setAutoFillBackground(true);
    setColour(w, QPalette::Window, colour);
    return w;
}

// Runs an action when the watched widget is clicked with the left button.
class ClickForward : public QObject {
public:
    ClickForward(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}

protected:
    // Only a left-button release counts, and it is consumed by returning true; presses, other
    // buttons and other events pass on to the watched widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            action_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

} // namespace

// The number is looked up among the three pages and that page's file is read from ":/about/"; an
// unknown number or an unreadable resource gives empty bytes.
QByteArray Form38::resourceBytes(int resource) {
    for (const Page* page : {&HelpPage, &OverviewPage, &MessagesPage}) {
        if (page->resource != resource)
            continue;
        QFile f(QStringLiteral(":/about/") + page->fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return {};
}

// The folder is only named here; writePage creates it when it first needs it.
QString Form38::cacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/PelmoraExp");
}

namespace {

// Each "=XX" hex pair becomes one byte, a soft line break ("=" then CRLF or a bare LF) is dropped,
// and any other "=" is kept as it is; for example "a=3Db" becomes "a=b" and "a=\r\nb" becomes
// "ab".
QByteArray fromQuotedPrintable(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (text.mid(i + 1, 2) == "\r\n") { // a soft line break
            // Together with the loop's ++i this steps past the "=" and both characters of the
            // break.
            i += 2;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\n') {
            i += 1;
            continue;
        }
        bool ok = false;
        // Two characters after the "=" are read as hexadecimal; when they are not hex, "=" is
        // copied and the loop goes on with the next character.
        const int c = text.mid(i + 1, 2).toInt(&ok, 16);
        if (ok) {
            out += char(c);
            i += 2;
        } else {
            out += '=';
        }
    }
    return out;
}

// A header's value in a part's head (the lines before its first blank line), unfolded.
QByteArray headerOf(const QByteArray& head, const QByteArray& name) {
    // Continuation lines (CRLF followed by a tab or a space) are joined to the line before, so a
    // folded Content-Type still holds its boundary; splitting on LF leaves a trailing CR on each
    // line, which trimmed() removes from the value.
    const QList<QByteArray> lines = QByteArray(head).replace("\r\n\t", " ").replace("\r\n ", " ").split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // The first matching line wins; callers pass lower-case names because the header's name is
        // lower-cased before the comparison, and a line starting with a colon is never a header.
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

// The boundary comes from the outer Content-Type, and each part between "--boundary" lines is
// decoded by its transfer encoding. The first text/html part becomes the page. Every other part
// that has a Content-ID becomes a base64 data address, which then replaces each "cid:<id>" in the
// page. Empty when there is no blank line after the outer head or no boundary.
QByteArray Form38::htmlOfMht(const QByteArray& mht) {
    const qsizetype headEnd = mht.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return {};
    const QByteArray type = headerOf(mht.left(headEnd), "content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    // 9 is the length of "boundary=". A quoted value ends at its closing quote and an unquoted one
    // at ";" or at the end, so both boundary="abc"; x and boundary=abc; x give abc.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    else
        boundary =
            boundary.left(boundary.indexOf(';') < 0 ? boundary.size() : boundary.indexOf(';')).trimmed();
    QByteArray page;
    QList<QPair<QByteArray, QByteArray>> pictures; // "cid:<id>" and its data address
    const QByteArray delimiter = "--" + boundary;
    qsizetype from = mht.indexOf(delimiter, headEnd);
    while (from >= 0) {
        qsizetype start = from + delimiter.size();
        // "--" straight after a delimiter marks the closing delimiter, which ends the parts.
        if (mht.mid(start, 2) == "--")
            break;
        // A part starts on the line after its delimiter; when there is no line break, indexOf
        // gives -1 and start becomes 0, which the check below catches.
        start = mht.indexOf('\n', start) + 1;
        // The CRLF before the next delimiter belongs to that delimiter, so it is searched for
        // together with it and kept out of the part.
        const qsizetype next = mht.indexOf(QByteArray("\r\n" + delimiter), start);
        if (start <= 0 || next < 0)
            break;
        const QByteArray part = mht.mid(start, next - start);
        // This points at the "--" of the next delimiter, where the next pass begins.
        from = next + 2;
        const qsizetype bodyAt = part.indexOf("\r\n\r\n");
        if (bodyAt < 0)
            continue;
        // The head keeps its last CRLF, so its final header line ends like the others.
        const QByteArray head = part.left(bodyAt + 2);
        QByteArray body = part.mid(bodyAt + 4);
        const QByteArray encoding = headerOf(head, "content-transfer-encoding").toLower();
        if (encoding == "base64")
            body = QByteArray::fromBase64(body);
        else if (encoding == "quoted-printable")
            body = fromQuotedPrintable(body);
        const QByteArray partType = headerOf(head, "content-type");
        const QByteArray mimeType =
            partType.left(partType.indexOf(';') < 0 ? partType.size() : partType.indexOf(';')).trimmed();
        // Only the first HTML part is the page; a later one is treated like a picture when it has
        // a Content-ID.
        if (page.isEmpty() && mimeType == "text/html") {
            page = body;
            continue;
        }
        QByteArray id = headerOf(head, "content-id");
        if (id.startsWith('<') && id.endsWith('>'))
            id = id.mid(1, id.size() - 2);
        if (!id.isEmpty())
            pictures.append({"cid:" + id, "data:" + mimeType + ";base64," + body.toBase64()});
    }
    // The replacements wait until every part has been read, because the page part usually comes
    // before its pictures.
    for (const auto& [cid, data] : std::as_const(pictures))
        page.replace(cid, data);
    return page;
}

// The output name replaces only the last suffix ("a.b.mht" gives "a.b.html"). QSaveFile writes to
// a temporary file and renames it only on commit, so a failed write leaves any earlier .html as it
// was. error must not be null.
QString Form38::writeUnpacked(const QString& path, QString* error) {
    QFile mht(path);
    if (!mht.open(QIODevice::ReadOnly)) {
        *error = mht.errorString();
        return {};
    }
    const QByteArray html = htmlOfMht(mht.readAll());
    if (html.isEmpty()) {
        *error = QStringLiteral("The page \"%1\" holds no HTML.").arg(path);
        return {};
    }
    const QFileInfo info(path);
    const QString out =
        info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".html");
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size() || !file.commit()) {
        *error = file.errorString();
        return {};
    }
    return out;
}

// Each call writes the file again from the resource. The first folder that takes the write wins;
// error holds the message of the last failed attempt and is meaningful only when the result is
// empty. An unknown resource gives empty bytes, which still write as an empty file.
QString Form38::writePage(const Page& page, QString* error) {
    const QByteArray bytes = resourceBytes(page.resource);
    // The program folder first; on a read-only medium the user's cache folder instead.
    for (const QString& folder : {Module1::AppPath, cacheFolder()}) {
        // AppPath is used as it stands; the cache folder is created first and skipped when it
        // cannot be.
        if (folder != Module1::AppPath && !QDir().mkpath(folder))
            continue;
        const QString path = folder + QLatin1Char('/') + page.fileName;
        // Anything already at the path is removed first, including a link whose target is gone,
        // which exists() misses because it follows links.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            QFile::remove(path);
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            return path;
        *error = file.errorString();
    }
    return {};
}

Form38::Form38()
    : LabelAbout(QStringLiteral("LabelAbout"), new QLabel),
      LabelAboutHyperLink(QStringLiteral("LabelAboutHyperLink"), new ClickLabel),
      Line1(QStringLiteral("Line1"), new QFrame) {
    // A tool window with a title and a close button only; the size is set in twips and then fixed.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" Orvane Labs"));
    setWindowIcon(Pictures::programIcon());
    look::setBackground(this, Background);
    resizeTwips(this, ClientWidth, ClientHeight);
    setFixedSize(size());

    // Picture8 is created first and set 45 twips right and down of Picture6, so Picture6 covers it
    // except for that strip, which shows as a shadow.
    Picture8 = panel(this, QStringLiteral("Picture8"), ShadowColour);
    setGeometryTwips(Picture8, PanelLeft + 45, TitleTop + 45, PanelWidth, TitleHeight);
    Picture6 = panel(this, QStringLiteral("Picture6"), look::DialogGrey);
    setGeometryTwips(Picture6, PanelLeft, TitleTop, PanelWidth, TitleHeight);

    PicLogo = new QLabel(Picture6);
    PicLogo->setObjectName(QStringLiteral("PicLogo"));
    const QPixmap logo = Pictures::logo();
    // The logo is scaled to LogoWidth keeping its aspect, and the label takes the pixmap's size so
    // that Form_Activate can centre it by that size.
    const int logoWidth = platform::twips::toPixels(LogoWidth);
    PicLogo->setPixmap(logo.scaledToWidth(logoWidth, Qt::SmoothTransformation));
    PicLogo->resize(PicLogo->pixmap().size());
    PicLogo->setAccessibleName(QStringLiteral("Orvane Labs"));

    Picture11 = panel(Picture6, QStringLiteral("Picture11"), look::DialogGrey);
    // Picture11 fills Picture6 below RampTop: 2640 - 1200 = 1440 twips high.
    setGeometryTwips(Picture11, 0, RampTop, PanelWidth, TitleHeight - RampTop);

    // Both copies of the name share text, font and width; offset moves the left and top by the
    // same amount, so the white copy sits 30 twips right and down of the navy one.
    auto nameLabel = [this](const QString& name, const QColor& colour, double offset) {
        auto* l = new QLabel(QStringLiteral("PelmoraExp"), Picture11);
        l->setObjectName(name);
        l->setFont(look::timesNewRoman(12, true));
        l->setAlignment(Qt::AlignCenter);
        setColour(l, QPalette::WindowText, colour);
        setGeometryTwips(l, offset, 60 + offset, PanelWidth, 360);
        return l;
    };
    LabelButtom1 = nameLabel(QStringLiteral("LabelButtom1"), Qt::white, Shadow); // drawn first, under
    LabelButtom = nameLabel(QStringLiteral("LabelButtom"), Navy, 0);

    // LabelAbout(0) is the array's hidden first element; the others are placed where they show.
    LabelAbout[0]->setParent(Picture11);
    LabelAbout[0]->hide();
    auto aboutLabel = [this](int index, QWidget* parent, const QString& text, double left, double top,
                             double width) {
        // load creates the element; indices 1, 4, 5 and 6 are used, so the array has gaps.
        QLabel* l = LabelAbout.load(index);
        l->setParent(parent);
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        setGeometryTwips(l, left, top, width, 255);
        l->show();
        return l;
    };
    // " Version" is only a placeholder; Form_Load replaces it with "V<major>.<minor>".
    aboutLabel(4, Picture11, QStringLiteral(" Version"), 0, 450, PanelWidth)->setAlignment(Qt::AlignCenter);
    aboutLabel(5, Picture11, QStringLiteral("Orvane Labs"), 0, 690, PanelWidth)
        ->setAlignment(Qt::AlignCenter);

    ClickLabel* link0 = LabelAboutHyperLink[0];
    link0->setParent(Picture11);
    QFont underlined = link0->font();
    underlined.setUnderline(true);
    link0->setFont(underlined);
    setColour(link0, QPalette::WindowText, LinkColour);
    link0->setCursor(Qt::PointingHandCursor);
    link0->setFocusPolicy(Qt::TabFocus);
    link0->setAlignment(Qt::AlignCenter);
    auto link = [this](int index, QWidget* parent, const QString& text, double left, double top,
                       double width) {
        // Element 0 already exists and was styled above, so it is reused rather than loaded.
        ClickLabel* l = index == 0 ? LabelAboutHyperLink[0] : LabelAboutHyperLink.load(index);
        l->setParent(parent);
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setAccessibleName(text);
        l->setFocusPolicy(Qt::TabFocus);
        setGeometryTwips(l, left, top, width, 255);
        l->show();
        return l;
    };
    // The index given here decides what LabelAboutHyperLink_Click does with a click; the order of
    // loading does not matter.
    link(0, Picture11, MakerMail, 0, 930, PanelWidth);
    link(1, Picture11, MakerSite, 0, 1170, PanelWidth);

    for (int i : {1, 2}) {
        QFrame* line = Line1.load(i);
        line->setParent(Picture6);
        line->setAutoFillBackground(true);
        setColour(line, QPalette::Window, LineColour);
        line->setGeometry(0, platform::twips::toPixels(i == 1 ? RampTop : TitleHeight) - (i == 1 ? 1 : 2),
                          Picture6->width(), 2);
        line->show();
        line->raise();
    }
    Line1[0]->setParent(Picture6);
    Line1[0]->hide();

    Picture7 = panel(this, QStringLiteral("Picture7"), PanelColour);
    // The top of 2940 is the title panel's bottom (120 + 2640 = 2760) plus a 180-twip gap.
    setGeometryTwips(Picture7, PanelLeft, 2940, PanelWidth, 1500);
    QLabel* heading = aboutLabel(6, Picture7, QStringLiteral("Varnholt"), 240, 120, 3240);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    link(3, Picture7, QStringLiteral("Apparitions"), 480, 450, 2000)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    link(4, Picture7, QStringLiteral("Messages"), 480, 750, 2000)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    link(2, Picture7, QStringLiteral("Visit Varnholt Web / Free Downloads"), 0, 1110, PanelWidth);

    ImageHelp = new ClickLabel(this);
    ImageHelp->setObjectName(QStringLiteral("ImageHelp"));
    ImageHelp->setToolTip(QStringLiteral("Help"));
    ImageHelp->setAccessibleName(QStringLiteral("Help"));
    ImageHelp->setCursor(Qt::PointingHandCursor);
    ImageHelp->setFocusPolicy(Qt::TabFocus);
    setGeometryTwips(ImageHelp, 240, 4620, 240, 240);
    ImageHelp->setPixmap(QPixmap(QStringLiteral(":/about/help.png"))
                             .scaled(ImageHelp->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The caption beside the picture answers a click as the picture does.
    QLabel* helpCaption = aboutLabel(1, this, QStringLiteral("Help"), 540, 4620, 1000);
    helpCaption->setCursor(Qt::PointingHandCursor);
    // The filter is a child of the caption, so it is deleted together with it.
    helpCaption->installEventFilter(new ClickForward(helpCaption, [this] { ImageHelp_Click(); }));

    LabelBrowser = new QLabel(this);
    LabelBrowser->setObjectName(QStringLiteral("LabelBrowser"));
    LabelBrowser->setTextFormat(Qt::PlainText);
    LabelBrowser->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width is 4080 - 1560 - 240 = 2280 twips, which leaves the same 240-twip right margin as
    // ImageHelp's left one.
    setGeometryTwips(LabelBrowser, 1560, 4620, ClientWidth - 1560 - 240, 255);

    // One connection serves the whole array; the handler gets the clicked element's index.
    LabelAboutHyperLink.connect(&ClickLabel::clicked,
                                [this](int index) { LabelAboutHyperLink_Click(index); });
    connect(ImageHelp, &ClickLabel::clicked, this, handlers::guarded(this, &Form38::ImageHelp_Click));
    taborder::followLayout(this);
}

Form38::~Form38() = default;

void Form38::Form_Load() {
    centreOnScreen(this);
    // The version is read at each load, so the text always reflects Module1's values.
    LabelAbout[4]->setText(QStringLiteral("V") + QString::number(Module1::AppMajor) + QLatin1Char('.') +
                           QString::number(Module1::AppMinor));
    // Asked at each showing: the desktop's default browser may have changed since.
    const QString program = platform::Browser::findProgram();
    LabelBrowser->setText(program.isEmpty()
                              ? QStringLiteral("Go finds no browser")
                              : QStringLiteral("Go uses %1").arg(platform::Browser::displayName(program)));
    GreyRamp::Ramp ramp;
    ramp.start = 220;
    ramp.step = 0.01;
    ramp.lines = GreyRamp::Lines::Vertical;
    // The ramp spans Picture6's full width, which is also Picture11's width.
    ramp.extentTwips = int(widthTwips(Picture6));
    GreyRamp::paint(Picture11, ramp);
}

void Form38::Form_Activate() {
    // The logo is centred across Picture6 and within the band above Picture11; for example, a
    // 3150-twip logo in the 3720-twip panel gets a left of (3720 - 3150) / 2 = 285.
    moveTwips(PicLogo, (widthTwips(Picture6) - widthTwips(PicLogo)) / 2,
              (topTwips(Picture11) - heightTwips(PicLogo)) / 2);
}

void Form38::keyPressEvent(QKeyEvent* event) {
    // Links and the help picture take the keyboard focus; Enter or Space follows them.
    auto* target = qobject_cast<ClickLabel*>(focusWidget());
    const int key = event->key();
    if (target && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // A key that the focused ClickLabel passes on, such as Enter with Shift held, still clicks
        // it here.
        emit target->clicked();
        return;
    }
    Form::keyPressEvent(event);
}

void Form38::LabelAboutHyperLink_Click(int index) {
    // Cases 0 to 4 match the link indices loaded in the constructor; any other index does nothing.
    switch (index) {
    case 0:
        platform::shell::open(QStringLiteral("mailto:") + MakerMail);
        break;
    case 1:
        platform::shell::open(QStringLiteral("https://") + MakerSite + QLatin1Char('/'));
        break;
    case 2:
        platform::shell::open(InformationSite);
        break;
    case 3:
        showPage(OverviewPage);
        break;
    case 4:
        showPage(MessagesPage);
        break;
    default:
        break;
    }
}

void Form38::ImageHelp_Click() {
    showPage(HelpPage);
}

// Steps run in order: write the page, pick how to open it, unpack it for Firefox, open a sized
// window, navigate and show. Each failure shows error in a message box and stops.
void Form38::showPage(const Page& page) {
    QString error;
    QString path = writePage(page, &error);
    if (path.isEmpty()) {
        MsgBox(error);
        return;
    }
    // Without a browser the program can drive, the desktop's handler shows the page.
    const QString program = platform::Browser::findProgram();
    if (program.isEmpty()) {
        platform::shell::open(path);
        return;
    }
    // Firefox reads no MIME HTML: it is shown the page unpacked beside it.
    if (platform::Browser::familyOf(program) == platform::Browser::Family::Firefox &&
        path.endsWith(QLatin1String(".mht"))) {
        path = writeUnpacked(path, &error);
        if (path.isEmpty()) {
            MsgBox(error);
            return;
        }
    }
    platform::doEvents();
    // The page's window size is converted from twips; HelpPage asks for 9000 by 7000 twips.
    const QSize pixels(platform::twips::toPixels(page.widthTwips),
                       platform::twips::toPixels(page.heightTwips));
    auto window = platform::Browser::instance().newPageWindow(pixels, page.resizable, &error);
    platform::doEvents();
    // On any failure browser_ keeps the window opened before.
    if (!window || !window->navigate(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), &error) ||
        !window->show(&error)) {
        MsgBox(error);
        return;
    }
    // Moving into browser_ releases the window opened before, so only the last one is kept.
    browser_ = std::move(window);
}
