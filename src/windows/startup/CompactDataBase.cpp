/*
 * Compacts the database in place while Form9 stands as the progress window.
 * CompactDataBaseFromLauncher shows Form9 and closes the launcher's connection, then calls
 * pCompactDataBase, which discards the launcher window, compacts, and turns Form9 into its
 * finished state. A DbError is shown in a message box and Form9 is unloaded instead.
 */
#include "windows/startup/CompactDataBase.h"

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Maintenance.h"
#include "platform/DoEvents.h"
#include "windows/common/Forms.h"
#include "windows/common/MsgBox.h"
#include "windows/startup/Form9.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace Module1 {

void pCompactDataBase() {
    try {
        // The launcher lives in a layer above this one, so it is found by its name.
        if (const QPointer<Form> launcher = forms::named(QStringLiteral("Form4"))) {
            // The launcher is unloaded before it is dropped from the form registry.
            launcher->unloadForm();
            forms::drop(launcher.data());
        }
        platform::doEvents();
        data::Maintenance::compactInPlace(AppPath, DbPassword);
        platform::doEvents();
        // The same Form9 the launcher path showed gets its finished text and its OK button, which
        // was hidden until now.
        Form9* progress = forms::get<Form9>();
        progress->Label2->setText(QStringLiteral("Done!"));
        progress->CmdOK->setVisible(true);
        progress->show();
        platform::doEvents();
    } catch (const data::DbError& e) {
        // The fixed failure text comes first, then the error's own description on a new line.
        MsgBox(CompactionFailed + QStringLiteral("\r\n") + e.description(), vbOKOnly, vbCritical);
        forms::unload<Form9>();
        platform::doEvents();
    }
}

void CompactDataBaseFromLauncher(data::Connection& cn) {
    forms::get<Form9>()->show();
    platform::doEvents();
    // Only an open connection is closed; one already closed is left as it is.
    if (cn.State() == data::Connection::adStateOpen)
        cn.Close();
    platform::doEvents();
    pCompactDataBase();
}

} // namespace Module1
