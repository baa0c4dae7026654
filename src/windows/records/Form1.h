// records window: browse and edit records, their subcategories, search and filters
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "platform/LoginForms.h"
#include "platform/Totp.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/ControlArray.h"
#include "windows/common/Form.h"
#include "windows/launcher/FlyoutSource.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QUrl>
#include <memory>

namespace platform {
class BrowserWindow;
}

class OneTimeCodeBox;
class RecordsList;
class QCheckBox;
class QMimeData;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Shown, the editor of the records of table Notes; loaded hidden, the data source of the flyouts.
// The records, the entries of ComboDescription and the record shown are kept in step by records();
// every write goes to the record whose fields are shown, whatever moved rsAccounts in between.
class Form1 : public Form, public FlyoutSource {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 3915;     // twips
    static constexpr int ClientHeight = 5220;    // twips
    static constexpr int SearchLeft = 1695;      // twips, left edge of TextSearch in the toolbar
    static constexpr int HideSearchBelow = 1000; // twips from the top of the inside
    // The fixed single border around the inside: the outer height the background ramp counts with.
    static constexpr int FrameWidth = 120;
    static constexpr int FrameHeight = 390;
    // A note longer than this (characters, several MB) is shown cut and read-only: laying out more
    // would freeze the window, and saving the cut text back would lose the rest.
    static constexpr qsizetype NoteShownLimit = 3'000'000;

    // Category whose subcategories the subcategory lists hold; kept from one opening to the next.
    static inline QString SubCatListCateg;

    Form1();
    ~Form1() override;

    // The launcher's records item: a freshly loaded window at the right edge of the screen,
    // vertically centred, topmost, shown without taking the focus.
    static Form1* showAtRightEdge();
    // Where that puts the window's outer frame, given the frame the window manager adds (pixels): on
    // the screen that holds the pointer, 100 twips from its right edge, vertically centred.
    static QRect rightEdgeFrame(const QMargins& frame);

    // Toolbar
    ClickLabel* picToolBar;
    ControlArray<ClickLabel> ImageAcctsEdit;
    ClickLabel* ImageAttach;
    QLineEdit* TextSearch;
    ClickLabel* ImageMoveNext;
    ClickLabel* ImageGo;

    // Body
    ControlArray<QLabel> LabelTitle;
    QLabel* Label4;
    QComboBox* ComboDescription;
    QLabel* Label9;
    QComboBox* ComboCategory;
    QCheckBox* CheckFilterCat;
    QLabel* Label10;
    QComboBox* ComboSubCategory;
    QCheckBox* CheckFilterSubCat;
    QPushButton* CommandEditSC;
    QPushButton* CommandSubCatAdd;
    QPushButton* CommandSubCatDel;
    QPushButton* CommandSubCatExit;
    QComboBox* ComboSubCategoryEdit;
    ClickLabel* ImageLogin;
    QCheckBox* CheckSubmit;
    ClickLabel* ImageExplore;
    ClickLabel* ImageIcon;
    QLabel* Label3;
    QLineEdit* TextLink;
    QLabel* Label2;
    ClickLabel* ImageUsrID;
    QLineEdit* TextUserID;
    QLabel* Label1;
    ClickLabel* ImageCopyPwd;
    QLineEdit* TextPwd;
    // The one-time code of a record whose notes hold an otpauth line, at the end of the password box.
    OneTimeCodeBox* OtpBox;
    QLabel* Label6;
    QPlainTextEdit* TextNotes;
    QLabel* LabelButtom;
    ClickLabel* ImageAccounts;
    ClickLabel* ImageLinks;
    ClickLabel* ImageNotes;
    QLabel* Pic;
    QLabel* Picture1;
    QTimer* Timer1;

    // Data
    data::Connection cnAccounts;
    std::unique_ptr<data::Recordset> rsAccountsSubCategoryList;
    QString FilterCat;
    QString FilterSubCat;
    bool bAddingRec = false;
    // The browser window of the latest Go on an account; it keeps the document it loaded, which the
    // timer watches and fills.
    std::shared_ptr<platform::BrowserWindow> pIEapp;

    // The records the window walks through, the description list's entries and the record shown.
    RecordsList* records() const { return records_; }
    // The records as a set; null until the window has read them.
    data::Recordset* rsAccounts() const;
    // ID of the record whose fields are shown; 0 when none is.
    int shownId() const;
    // The filter of the records: the last non-empty of the category filter, the requested category,
    // the subcategory filter and the requested subcategory.
    QString recordsFilter() const;

    // Top and height (twips) of the last item laid out in the first or second flyout.
    double Frm5LastTop = 0;
    double Frm5LastHeight = 0;
    double Frm6LastTop = 0;
    double Frm6LastHeight = 0;

    void prsAccountsLoad();
    void pPopulateDescripList();
    void pPopulateSubCategoryList();
    void pSetFldsByCategory();
    void pShowAcctFlds();
    // Stores the four boxes in the record shown. Leaving a box saves inside the focus change, where
    // no events may run: an error message then comes right after it.
    void PSaveAcctFlds(bool inFocusChange = false);
    void pClearAcctFlds();
    void pSizeFrm5();
    void pSizeFrm6();
    // The icon of the shown shortcut's target in ImageIcon.
    void pGetIcnFrm1();
    // The picture of a flyout item's shortcut icon (or the flyout's default one), left in Picture1.
    QPixmap pGetIcn1(const QString& link);
    // The shell's icon at half size on a 300 x 300 twip picture of the given grey.
    static QPixmap halfSizeIcon(const QIcon& icon, const QColor& background);

    void ImageIcon_Click();

    // As the flyouts' data source.
    void selectEntry(int entry) override;
    void runEntry() override;
    void showOnEntry(int entry) override;

    void ComboDescription_Click();
    void ComboCategory_Click();
    void ComboSubCategory_Click();
    void ComboSubCategoryEdit_Click();
    void ImageAcctsEdit_Click(int index);
    void ImageAttach_Click();
    void ImageUsrID_Click();
    void ImageCopyPwd_Click();
    void CommandEditSC_Click();
    void CommandSubCatExit_Click();
    void CommandSubCatAdd_Click();
    void CommandSubCatDel_Click();
    void CheckFilterCat_Click();
    void CheckFilterSubCat_Click();
    void TextSearch_Change();
    void ImageMoveNext_Click();
    void picToolBar_MouseMove(double x, double y);
    void Form_MouseMove(double x, double y);

    // Go: logs in to an account, opens the link of any other record but a note. The flyouts call it
    // after selecting their record.
    void ImageLogin_Click();
    // Open Link: the link box's text through the desktop.
    void ImageGo_Click();
    void ImageExplore_Click();
    void CheckSubmit_Click();
    // Once the watched page is complete: fills its forms, submits them if asked, unloads the window.
    void Timer1_Timer();
    void TextLink_OLEDragDrop(const QMimeData* data);
    void TextLink_MouseMove();

    // Setting a list's selection or a box's value from code runs its Click, as a user's choice does.
    void selectDescription(int index);
    void setFilterCatValue(bool ticked);

    // The file changed elsewhere: what was typed is stored first (against the values it was typed
    // over), then the records are read anew and the record shown stays shown, the cursor where it was.
    // Loaded hidden for a flyout, the flyout is filled anew.
    void reloadFromFile() override;
    void setFilterSubCatValue(bool ticked);

protected:
    void Form_Load() override;
    void Form_QueryUnload(bool& cancel, UnloadMode mode) override;
    void Form_Unload(bool& cancel) override;
    void Form_Activate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The flyout side of the list fills: one item per entry of the list, in the flyout asked for.
    void layFlyoutItems();
    // The subcategories listed in the first flyout, each with an arrow.
    void laySubCategoryItems(const QStringList& names, const QString& category);
    // An empty list shows the logo of the flyout that lists these records.
    void showFlyoutLogo();
    void buildToolbar();
    // Go and the two copy pictures by key; Esc.
    void addKeys();
    void buildBody();
    void connectLoginHandlers();
    void paintRamps();
    void setFieldsEnabled(bool enabled);
    bool hasRecords() const;
    void showPosition();
    void showNoRecord();
    // Shows the first record, or an empty window when there is none.
    void showFirstOrNone();
    // The description box names the record shown again; typing without a choice is dropped.
    void settleDescriptionBox();
    QString askInput(const QString& prompt, const QString& valueName, const QString& startText, bool withType,
                     int* type);
    // The category of the lists from the filter in force on the subcategory set.
    void keepListCategory();
    // Searches from an entry (with wrap-around for Find Next), shows the match and returns its entry,
    // -1 for none.
    int findAndShow(int from, bool wrap);

    RecordsList* records_;
    // Icon pictures drawn during one fill of a flyout, by icon and grey.
    QHash<QString, QPixmap> flyoutPictures_;
    // The four text boxes hold typing not yet stored.
    bool boxesEdited_ = false;
    QString lastSearch_;
    int lastSearchGeneration_ = -1;
    int lastMatch_ = -1;
    bool saving_ = false;
    // A save found the file gone, and said so.
    bool fileGoneSaid_ = false;
    // The note box shows only the start of the stored note: it is never stored back.
    bool noteCut_ = false;
    // Goes up with each Go on an account: a wait or fill of an older one gives way to it.
    int loginRun_ = 0;
    bool filling_ = false;
    // Where the watched login stands: the step looked for, since when, and the sites it may go to.
    struct LoginWatch {
        platform::loginforms::Want want = platform::loginforms::Want::Login;
        QElapsedTimer stepSince;     // the step began
        QElapsedTimer completeSince; // its document was first seen complete without a login
        bool loginOpened = false;    // the page's own log-in control was clicked
        QUrl link;
        QString agreedSite;
        QString agreedOrigin;                             // the page of that origin is filled without asking
        std::optional<platform::totp::Secret> codeSecret; // from the record's notes
    } loginWatch_;
    void loginDone();
    bool loginSiteAgreed(const QString& pageUrl);
};
