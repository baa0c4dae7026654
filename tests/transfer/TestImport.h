// Import of browser and password-manager exports, and export to CSV, on a real database file.
#pragma once

#include <QObject>

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void malformed_data();
    void malformed();
    void failureAddsNothing_data();
    void failureAddsNothing();
    void duplicates();
    void roundTrip();
    void exportFile_data();
    void exportFile();
    void otpLines_data();
    void otpLines();
};
