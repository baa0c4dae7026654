// The button beside a password box that fills it with a new password; its menu sets the rule.
#pragma once

#include "platform/PasswordGenerator.h"

#include <QToolButton>

class QAction;
class QLineEdit;
class QMenu;

class PasswordButton : public QToolButton {
    Q_OBJECT

public:
    // Follows the box's enabled state; the rule is read from the settings row.
    PasswordButton(QLineEdit* target, QWidget* parent);

    // Fills the box (shown in clear, with the focus, so leaving it stores it as typing would).
    void Generate_Click();

    platform::passwordgen::Rule rule() {
        loadRule();
        return rule_;
    }
    QMenu* mGenerate;

    // The settings row's column that keeps the last rule: a column no other part of the program uses,
    // so older files hold it already.
    static inline const QString OptionsColumn = QStringLiteral("Options6");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void syncMenu();
    void changeRule(const platform::passwordgen::Rule& rule);
    void loadRule();
    void saveRule();

    QLineEdit* target_;
    platform::passwordgen::Rule rule_;
    bool ruleLoaded_ = false;
    QList<QAction*> lengthItems_;
    QList<QAction*> classItems_;
    QAction* passphraseItem_ = nullptr;
};
