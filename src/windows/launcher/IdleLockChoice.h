// idle lock window: after how many minutes without use of its windows the program locks itself
#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

class IdleLockChoice : public QDialog {
    Q_OBJECT

public:
    static constexpr int DefaultMinutes = 10;
    static constexpr int Never = 0;
    // The minutes offered, Never first.
    static QList<int> offered();

    // The setting as the settings row keeps it (Options7): minutes as digits or "Never"; Null, empty
    // or anything else is the default.
    static int minutesFrom(const QVariant& stored);
    static QString toStored(int minutes);
    // "Never", "1 minute", "10 minutes".
    static QString caption(int minutes);

    explicit IdleLockChoice(int current, QWidget* parent = nullptr);

    // Shows the window modally (tests answer it with DialogAnswers::setNextModal); the minutes chosen,
    // nothing on Cancel.
    std::optional<int> ask();

    QLabel* LabelPrompt;
    QComboBox* ComboMinutes;
    QPushButton* CmdOK;
    QPushButton* CmdCancel;

private:
    std::optional<int> choice_;
};
