// The launcher's Import and Export, with the summary window, on a real program folder.
#pragma once

#include "launcher/LauncherFixture.h"

#include <QObject>
#include <memory>

class TestTransferWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importChoices_data();
    void importChoices();
    void longImportShowsProgressAndCancels();
    void summaryNamesWhatIsLeftOut_data();
    void summaryNamesWhatIsLeftOut();
    void importRefused_data();
    void importRefused();
    void exportAsked_data();
    void exportAsked();
    void passwordButton();
    void passwordButtonLocked_data();
    void passwordButtonLocked();

private:
    std::unique_ptr<ProgramFolder> folder;
};
