/*
 * A tool button beside a password box. A click fills the box with a password generated under
 * rule_, and the drop-down menu edits that rule. rule_ is read from the Options table only on the
 * first click or menu opening. Each menu choice passes through changeRule, which normalizes the
 * rule, re-checks the items and writes the rule back. An event filter on the box enables the
 * button only while the box is enabled and writable.
 */
#include "windows/common/PasswordButton.h"

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "windows/common/Guarded.h"

#include <QActionGroup>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>

namespace gen = platform::passwordgen;

PasswordButton::PasswordButton(QLineEdit* target, QWidget* parent)
    : QToolButton(parent), mGenerate(new QMenu(this)), target_(target) {
    setObjectName(QStringLiteral("CmdGeneratePwd"));
    setToolTip(QStringLiteral("New Password"));
    setAccessibleName(toolTip());
    setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // The main part of the button runs the click, and its arrow opens the menu.
    setPopupMode(QToolButton::MenuButtonPopup);
    setMenu(mGenerate);
    mGenerate->setObjectName(QStringLiteral("mGenerate"));
    mGenerate->setAccessibleName(QStringLiteral("New Password options"));
    buildMenu();
    // The rule is read when first needed: the records window is also created hidden, for the flyouts.
    connect(mGenerate, &QMenu::aboutToShow, this, handlers::guarded([this] {
                loadRule();
                syncMenu();
            }));
    // The starting state is set here because the filter only sees changes made later.
    setEnabled(target_->isEnabled() && !target_->isReadOnly());
    target_->installEventFilter(this);
    connect(this, &QToolButton::clicked, this, handlers::guarded(this, &PasswordButton::Generate_Click));
}

bool PasswordButton::eventFilter(QObject* watched, QEvent* event) {
    // A box disabled, or locked in read-only mode, takes no new password.
    if (watched == target_ &&
        (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange))
        setEnabled(target_->isEnabled() && !target_->isReadOnly());
    return QToolButton::eventFilter(watched, event);
}

void PasswordButton::Generate_Click() {
    // A locked box (read-only mode) is not changed.
    if (!target_->isEnabled() || target_->isReadOnly())
        return;
    // The rule is loaded before generating, so the first click already uses the stored rule. After
    // that, loadRule returns at once.
    loadRule();
    target_->setText(gen::generate(rule_));
    target_->setEchoMode(QLineEdit::Normal);
    target_->setFocus(Qt::OtherFocusReason);
}

void PasswordButton::buildMenu() {
    // Each length is kept in its action's data, which syncMenu compares with rule_.length.
    static const int lengths[] = {12, 16, 20, 24, 32, 40, 50};
    // The group makes the length items exclusive.
    auto* group = new QActionGroup(this);
    for (int n : lengths) {
        QAction* a = mGenerate->addAction(QStringLiteral("%1 characters").arg(n));
        a->setObjectName(QStringLiteral("mLength%1").arg(n));
        a->setCheckable(true);
        a->setData(n);
        group->addAction(a);
        lengthItems_.append(a);
        connect(a, &QAction::triggered, this, handlers::guarded([this, n] {
                    gen::Rule r = rule_;
                    r.length = n;
                    // Choosing a length, or a character class below, clears words and so leaves
                    // passphrase mode.
                    r.words = 0;
                    changeRule(r);
                }));
    }
    mGenerate->addSeparator();
    const struct {
        const char* name;
        const char* caption;
        // A pointer to member lets one lambda set any of the four class flags.
        bool gen::Rule::*member;
    } classes[] = {{"mLower", "Small letters", &gen::Rule::lower},
                   {"mUpper", "Capital letters", &gen::Rule::upper},
                   {"mDigits", "Digits", &gen::Rule::digits},
                   {"mSymbols", "Symbols", &gen::Rule::symbols}};
    for (const auto& c : classes) {
        QAction* a = mGenerate->addAction(QLatin1String(c.caption));
        a->setObjectName(QLatin1String(c.name));
        a->setCheckable(true);
        classItems_.append(a);
        const auto member = c.member;
        // triggered carries the new checked state, and guarded passes it on because this lambda
        // takes a bool.
        connect(a, &QAction::triggered, this, handlers::guarded([this, member](bool on) {
                    gen::Rule r = rule_;
                    r.*member = on;
                    r.words = 0;
                    changeRule(r);
                }));
    }
    mGenerate->addSeparator();
    passphraseItem_ = mGenerate->addAction(QStringLiteral("Passphrase of 5 words"));
    passphraseItem_->setObjectName(QStringLiteral("mPassphrase"));
    passphraseItem_->setCheckable(true);
    connect(passphraseItem_, &QAction::triggered, this, handlers::guarded([this](bool on) {
                gen::Rule r = rule_;
                r.words = on ? 5 : 0;
                changeRule(r);
            }));
    // The menu shows a default-constructed rule_ until loadRule runs when the menu first opens.
    syncMenu();
}

void PasswordButton::syncMenu() {
    for (QAction* a : lengthItems_)
        a->setChecked(rule_.words == 0 && a->data().toInt() == rule_.length);
    // This order must match the classes[] table in buildMenu, because items and flags are paired
    // by index.
    const bool on[] = {rule_.lower, rule_.upper, rule_.digits, rule_.symbols};
    for (int i = 0; i < classItems_.size(); ++i)
        classItems_[i]->setChecked(on[i]);
    passphraseItem_->setChecked(rule_.words > 0);
}

void PasswordButton::changeRule(const gen::Rule& rule) {
    // The menu shows the normalized rule, which is the one saved.
    rule_ = rule.normalized();
    syncMenu();
    saveRule();
}

void PasswordButton::loadRule() {
    if (ruleLoaded_)
        return;
    // The flag is set before the read, so a read that fails is not retried. The defaults then stay
    // for the life of the button.
    ruleLoaded_ = true;
    try {
        data::Connection cn;
        cn.Open(Module1::connectionString());
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        // Only DbError is caught here. Any other error goes on to the guarded handler that called
        // loadRule.
        rule_ = gen::Rule::fromText(rs.Fields(OptionsColumn).Value().toString());
    } catch (const data::DbError&) {
        rule_ = gen::Rule(); // the defaults serve until the file can be read
    }
}

void PasswordButton::saveRule() {
    // In read-only mode, a changed rule applies only to this button and is not saved.
    if (Module1::ReadOnlyMode)
        return;
    // A DbError here is not caught, so the guarded menu handler reports it, after rule_ and the
    // menu have already changed.
    data::Connection cn;
    cn.Open(Module1::connectionString());
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Options"), cn);
    rs.Fields(OptionsColumn).setValue(rule_.toText());
    rs.Update();
}
