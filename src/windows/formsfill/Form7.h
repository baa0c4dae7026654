// Forms Fill window: information sets of labelled values, copied into web forms one value at a time
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"
#include "windows/common/ClickLabel.h"
#include "windows/common/ControlArray.h"
#include "windows/common/Form.h"
#include "windows/formsfill/InfoSets.h"
#include "windows/formsfill/SimpleCombo.h"

#include <QLineEdit>
#include <QMargins>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;

// The record the records window shows, as far as linking a set to it needs.
struct LinkedRecord {
    int id = 0;
    QString description; // as stored
    QString boxText;     // what its description box shows: the title of a set made for it
};

// Lists the sets by title, shows one at a time (its 16 labels and values) and writes an edit as soon as
// a box is left. The title entries, the recordset rsF and the set shown are kept in step by `sets`: a
// write always lands in the set whose boxes are on screen.
class Form7 : public Form {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 4425;  // twips
    static constexpr int ClientHeight = 6720; // twips
    // The fixed single border and caption around the inside.
    static constexpr int FrameWidth = 120;
    static constexpr int FrameHeight = 390;
    static constexpr int SearchLeft = 2130;      // twips, left edge of TextSearch in the toolbar
    static constexpr int ShowSearchFrom = 2200;  // twips from the toolbar's left edge
    static constexpr int HideSearchBelow = 1000; // twips from the top of the inside
    // Top of the row of boxes with this control index (2 to 17), in twips.
    static constexpr int rowTop(int index) {
        return index <= 15 ? 945 + 360 * (index - 2) : 945 + 360 * 13 + 345 * (index - 15);
    }

    // The nine lines of the linking help.
    static const QString HelpText;

    // How the window learns the record the records window shows (its ID and description). Whoever
    // wires the windows sets it; without it, or while it gives nothing, there is no record to link to.
    using RecordSource = std::function<std::optional<LinkedRecord>()>;
    static void setRecordSource(RecordSource source);
    static std::optional<LinkedRecord> currentRecord();

    // The launcher's item: the window, loaded (its load shows it); nullptr when it could not open.
    static Form7* showWindow();
    // View / Link of the records window: the window reloaded with the sets of the record shown there
    // (one made for it if it has none), New disabled and the linking button shown; nullptr when it could
    // not open.
    static Form7* openLinked();
    // Where the load puts the window's outer frame, given the frame the window manager adds (pixels): on
    // the screen that holds the pointer, 100 twips from its right edge, vertically centred.
    static QRect rightEdgeFrame(const QMargins& frame);

    Form7();
    ~Form7() override;

    // Toolbar
    ClickLabel* picToolBar;
    ControlArray<ClickLabel> ImageRecEdit;
    ClickLabel* ImageMenu;
    ClickLabel* ImageAttchToAcct;
    QLineEdit* TextSearch;
    ClickLabel* ImageMoveNext;

    // Body
    QLabel* LabelTitle;
    QComboBox* ComboTitle;
    ClickLabel* ImageRename;
    QLineEdit* TextID;
    ControlArray<QLineEdit> TextLabelFieldF;
    ControlArray<QPlainTextEdit> TextFieldF;
    ControlArray<QPushButton> CommandCopyToClipB;
    QComboBox* ComboPopLblList;

    // Labels list panel
    QFrame* PictureMenu;
    QLabel* Label1;
    SimpleCombo* ComboLblList;
    ControlArray<ClickLabel> ImageLblsListEdit;
    QPushButton* CmdRemCancel;

    // Message panel
    QFrame* PictureMsg;
    QLabel* LabelMsg;
    QPushButton* CommandMsgClose;
    ClickLabel* Label2;
    ClickLabel* ImageHelp;
    QPlainTextEdit* TextHelp;

    // Data
    data::Connection cnF;
    InfoSets sets;
    std::unique_ptr<data::Recordset> rsFLbls;
    int pLblIndex = 0;

    data::Recordset* rsF() const { return sets.recordset(); }

    void prsFLoad();
    void pFillTitleList();
    void pShowLbls();
    void pShowFlds();
    void pClearFlds();
    void PSaveFlds();
    void PSaveLbls();
    void pLoadLblsList();

    void ComboTitle_Click(int index);
    void ImageRecEdit_Click(int index);
    void ImageRename_Click();
    void TextSearch_Change();
    void ImageMoveNext_Click();
    void CommandCopyToClipB_Click(int index);
    void TextLabelFieldF_Click(int index);
    void ComboPopLblList_Change();
    void ImageMenu_Click();
    void CmdRemCancel_Click();
    void ImageLblsListEdit_Click(int index);
    void ImageAttchToAcct_Click();
    void CommandMsgClose_Click();
    void ImageHelp_Click();
    void picToolBar_MouseMove(double x, double y);
    void Form_MouseMove(double x, double y);

protected:
    void Form_Load() override;
    void Form_QueryUnload(bool& cancel, UnloadMode mode) override;

public:
    // The file changed elsewhere: what was typed is stored first, then the sets are read anew; the set
    // shown stays shown, the cursor where it was.
    void reloadFromFile() override;

protected:
    void Form_Unload(bool& cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildToolbar();
    void buildBody();
    void buildLabelsPanel();
    void buildMessagePanel();
    void paintRamps();
    // Load's steps; throws DbError.
    void loadSteps();
    void lockForReadOnly();
    // New; automatic for the set made for a record in link mode. Throws DbError.
    void newSet();
    void deleteSet();
    // Stores the labels and values of the set shown before another set is shown.
    void saveShownEdits();
    void reportSave(QString& lastSaid, const InfoSets::Saved& saved);
    void showFound(int entry);
    void hideSearch();
    void nameValueBox(int index);
    bool hasSets() const { return sets.count() > 0; }

    bool saving_ = false;
    // The set and the refusal last shown for its values and for its labels.
    QString lastValuesError_;
    QString lastLabelsError_;
};
