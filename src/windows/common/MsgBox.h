// The program's message box and input box, both titled "PelmoraExp" unless told otherwise.
#pragma once

#include <QList>
#include <QString>

// Buttons (add one icon, and optionally a default button).
enum VbMsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum VbMsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

inline const QString ProgramTitle = QStringLiteral("PelmoraExp");

// Shows text (plain, never rich text) and returns the button pressed. buttons may already hold the
// icon and default-button flags; icon is added to them. A queued test answer (DialogAnswers) is
// returned without showing anything; see there for what happens in test mode without one.
int MsgBox(const QString& text, int buttons = vbOKOnly, int icon = 0);

// The text typed, or "" on Cancel. An empty title shows the program's title.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});
// The same box for a password: shown as dots, and wiped from the box once read. Tests answer it as an
// InputBox.
QString PasswordBox(const QString& prompt);

// The buttons a box with these flags offers, in order (tests check queued answers against them).
QList<int> msgBoxResults(int buttons);
