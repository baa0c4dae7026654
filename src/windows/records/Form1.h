// records window: browse and edit records, their subcategories, search and filters
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/ControlArray.h"
#include "windows/common/Form.h"

#include <QRect>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// Shown, the editor of the records of table Notes; loaded hidden, the data source of the flyouts.
// Entry i of ComboDescription is always row i + 1 of rsAccounts, and every write goes to the record
// whose fields are shown (shownId()), whatever moved rsAccounts in between.
class Form1 : public Form {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 3915;     // twips
    static constexpr int ClientHeight = 5220;    // twips
    static constexpr int SearchLeft = 1695;      // twips, left edge of TextSearch in the toolbar
    static constexpr int HideSearchBelow = 1000; // twips from the top of the inside
    // The fixed single border around the inside: the outer size is what placement and the
    // background ramp count with.
    static constexpr int FrameWidth = 120;
    static constexpr int FrameHeight = 390;

    // Category whose subcategories the subcategory lists hold; kept from one opening to the next.
    static inline QString SubCatListCateg;

    Form1();
    ~Form1() override;

    // The launcher's records item: a freshly loaded window at the right edge of the screen,
    // vertically centred, topmost, shown without taking the focus.
    static Form1* showAtRightEdge();
    // Where that puts a window of the given outer size (twips) on a screen of the given size
    // (twips), in pixels.
    static QRect rightEdgeGeometry(double screenWidth, double screenHeight, double windowWidth,
                                   double windowHeight, double twipsPerPixelX, double twipsPerPixelY);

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
    std::unique_ptr<data::Recordset> rsAccounts;
    std::unique_ptr<data::Recordset> rsAccountsDescrip;
    std::unique_ptr<data::Recordset> rsAccountsSubCategoryList;
    QString FilterCat;
    QString FilterSubCat;
    bool bAddingRec = false;

    // ID of the record whose fields are shown; 0 when none is.
    int shownId() const { return shownId_; }
    // The filter rsAccounts and rsAccountsDescrip share: the last non-empty of the category filter,
    // the requested category, the subcategory filter and the requested subcategory.
    QString recordsFilter() const;

    void prsAccountsLoad();
    void pPopulateDescripList();
    void pPopulateSubCategoryList();
    void pSetFldsByCategory();
    void pShowAcctFlds();
    void PSaveAcctFlds();
    void pClearAcctFlds();

    void ComboDescription_Click();
    void ComboCategory_Click();
    void ComboSubCategory_Click();
    void ComboSubCategoryEdit_Click();
    void ImageAcctsEdit_Click(int index);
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

    // Setting a list's selection or a box's value from code runs its Click, as a user's choice does.
    void selectDescription(int index);
    void setFilterCatValue(bool ticked);
    void setFilterSubCatValue(bool ticked);

protected:
    void Form_Load() override;
    void Form_QueryUnload(bool& cancel, UnloadMode mode) override;
    void Form_Activate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildToolbar();
    void buildBody();
    void paintRamps();
    void setFieldsEnabled(bool enabled);
    bool hasRecords() const;
    int currentRowId() const;
    bool makeShownCurrent();
    // Re-sorts rsAccounts after its order may have changed and makes record id current again,
    // with the list entry that stands for it selected (no Click).
    void resyncTo(int id);
    void showPosition();
    void showNoRecord();
    void leaveSubCategoryEdit();
    QString askInput(const QString& prompt, const QString& valueName, const QString& startText, bool withType,
                     int* type);
    // The category of the lists from the filter in force on the subcategory set.
    void keepListCategory();
    // Searches from the current row (with wrap-around for Find Next), shows the match and returns its
    // position, 0 for none.
    int findAndShow(bool fromNext);
    void fillDescripList(data::Recordset& rs);

    int shownId_ = 0;
    // Counts the changes of rsAccounts' rows or order, so a search knows whether its last result holds.
    int setGeneration_ = 0;
    QString lastSearch_;
    int lastSearchGeneration_ = -1;
    int lastMatch_ = 0;
    bool saving_ = false;
};
