// search palette: a keyboard window over all records; Enter runs the chosen one as a flyout item does
#pragma once

#include "data/Connection.h"
#include "windows/common/Form.h"
#include "windows/palette/PaletteMatcher.h"

#include <memory>

class QLineEdit;
class QListView;
class PaletteModel;
class RecordsList;

// A small frameless window in the middle of the pointer's screen: a search box over the list of
// matching records. Up/Down choose, Enter runs Go on the chosen record, Ctrl+C copies its password and
// Ctrl+B its user ID, Esc or leaving the window closes it. The list is filtered on every change of the
// box, before the next key is read: it is never behind the typing.
class Palette : public Form {
    Q_OBJECT

public:
    // The best matches shown; typing on narrows the rest down. A longer list helps nobody choose, and
    // filling it would cost every keystroke time at 100,000 records.
    static constexpr int MaxShown = 200;

    Palette();
    ~Palette() override;

    QLineEdit* TextSearch;
    QListView* ListRecords;

    // The hotkey's action: the palette comes up, after the login dialog when a master password is set
    // and nobody is logged in.
    static void popUp();

    // Reads the records anew and shows the palette with an empty, focused search box.
    void showPalette();
    // The record of the highlighted entry; nullptr when the list is empty.
    const PaletteRecord* chosen() const;
    int shownCount() const;

    // Shown while the file changed elsewhere: the records read anew, the search as typed.
    void reloadFromFile() override;

    void go();
    void copyPassword();
    void copyUserId();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void TextSearch_Change();
    void moveChoice(int step);
    // The stored value of a column of the chosen record, read from the file when asked for.
    QString chosenField(const QString& column);
    void placeOnPointerScreen();

    PaletteMatcher matcher_;
    PaletteModel* model_;
    data::Connection cn_;
};
