// A program folder with a template database, and the launcher and login windows on it.
#pragma once

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Template.h"
#include "support/PreparedTemplate.h"
#include "windows/common/DialogAnswers.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/common/ScopedDialogAnswers.h"
#include "windows/launcher/Form4.h"
#include "windows/login/Form2.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

// Gives each test its own temporary folder holding a fresh copy of the template database, and
// resets the shared Module1 state both on creation and on destruction. It is neither copyable nor
// movable because dir owns the folder.
class ProgramFolder {
public:
    ProgramFolder() {
        // Windows left from an earlier test are dropped before AppPath is pointed at the new
        // folder.
        forms::dropAll();
        Module1::ReadOnlyMode = false;
        Module1::clearEndRequest();
        Module1::AppPath = dir.path();
        Module1::DbPassword = QStringLiteral("633686833410");
        Module1::BuiltInKey = Module1::DbPassword;
        // dir is a member and is constructed before this body runs, so database() already names a
        // path inside it. The copy is written with the password set just above.
        copyTemplate(database(), Module1::DbPassword);
    }
    ~ProgramFolder() {
        // This body runs before the members are destroyed, so the forms are gone before dir
        // removes the folder and its database.
        forms::dropAll();
        Module1::ReadOnlyMode = false;
        Module1::clearEndRequest();
    }
    Q_DISABLE_COPY_MOVE(ProgramFolder)

    QString database() const { return dir.filePath(QStringLiteral("Pelmora.mdb")); }

    // Options columns of the settings row, read afresh from the file.
    QVariant option(const QString& column) const {
        // Each call opens its own connection, so the value comes from the file as it stands. Only
        // the first row of Options is read.
        data::Connection cn;
        cn.Open(Module1::connectionString());
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        return rs.Fields(column).Value();
    }
    void setOption(const QString& column, const QVariant& value) const {
        data::Connection cn;
        cn.Open(Module1::connectionString());
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        // The value is written to the first Options row, and Update stores it in the file.
        rs.Fields(column).setValue(value);
        rs.Update();
    }

    QTemporaryDir dir;
};

// What the launcher's items show, in one line per state.
struct LauncherState {
    // The text of launcher item 7, "Login" or "Logout", as the three named states show.
    QString item7;
    bool item7Enabled;
    bool dataItems;  // items 1 to 5
    bool arrows;     // arrows 3 to 5
    bool item8;      // Change Password
    bool checkBoxes; // both "Show by SubCategory" boxes

    static LauncherState of(Form4* f) {
        bool items = true;
        bool anyItem = false;
        for (int i = 1; i <= 5; ++i) {
            items = items && f->Label7[i]->isEnabled();
            anyItem = anyItem || f->Label7[i]->isEnabled();
        }
        bool arrows = true;
        bool anyArrow = false;
        for (int i = 3; i <= 5; ++i) {
            // isHidden is used instead of isVisible, so the result does not depend on whether the
            // launcher window itself is on screen.
            arrows = arrows && !f->PictureMenuArrow[i]->isHidden();
            anyArrow = anyArrow || !f->PictureMenuArrow[i]->isHidden();
        }
        // Mixed states are reported as such so a comparison fails.
        return {f->Label7[7]->text(),
                f->Label7[7]->isEnabled(),
                items && anyItem,
                arrows && anyArrow,
                f->Label7[8]->isEnabled(),
                !f->CheckLinksSubCat->isHidden() && !f->CheckShortcutsSubCat->isHidden()};
    }
    // Compares all six fields, which is what QCOMPARE against the states below relies on.
    bool operator==(const LauncherState&) const = default;
};

// The three reference states. They differ only in item 7: with no password it reads "Logout" but
// is disabled.
inline const LauncherState NoPassword{QStringLiteral("Logout"), false, true, true, true, true};
inline const LauncherState LoggedOut{QStringLiteral("Login"), true, false, false, false, false};
inline const LauncherState LoggedIn{QStringLiteral("Logout"), true, true, true, true, true};

namespace QTest {
// Lets QCOMPARE print both states when they differ. The string is copied with qstrdup because
// QTest deletes what toString returns.
template <> inline char* toString(const LauncherState& s) {
    return qstrdup(QStringLiteral("item7 %1 %2, data %3, arrows %4, item8 %5, boxes %6")
                       .arg(s.item7, s.item7Enabled ? "on" : "off", s.dataItems ? "on" : "off",
                            s.arrows ? "shown" : "hidden", s.item8 ? "on" : "off",
                            s.checkBoxes ? "shown" : "hidden")
                       .toUtf8()
                       .constData());
}
} // namespace QTest
