/*
 * Connects a desktop-wide key to a window: start reads the key from the settings row, installs the
 * handler the menu item calls, and applies the key. A failed set or a failure signalled by the
 * hotkey goes through tell, which shows one box until the menu asks again. The destructor clears
 * the installed handler, so the menu cannot call into a deleted object.
 */
#include "windows/common/SettingHotkey.h"

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"

SettingHotkey::SettingHotkey(Use use, QObject* parent) : QObject(parent), use_(std::move(use)) {
    connect(&hotkey_, &platform::GlobalHotkey::activated, this, handlers::guarded([this] {
        if (use_.bringUp)
            use_.bringUp();
    }));
    connect(&hotkey_, &platform::GlobalHotkey::failed, this,
            handlers::guarded([this](const QString& reason) { tell(reason); }));
}

SettingHotkey::~SettingHotkey() {
    if (use_.changed)
        *use_.changed = nullptr;
}

void SettingHotkey::start() {
    if (use_.changed)
        *use_.changed = [this](const QString& setting) {
            // Asked for by the user: a failure is told again.
            told_ = false;
            apply(setting);
        };
    QString setting;
    try {
        data::Connection cn;
        cn.Open(Module1::connectionString());
        data::Recordset rs;
        rs.Open(QStringLiteral("Select * from Options"), cn);
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            setting = rs.Fields(use_.column).Value().toString();
        }
    } catch (const data::DbError&) {
        // The settings row unreadable, the default key holds.
    }
    apply(setting);
}

void SettingHotkey::apply(const QString& setting) {
    const QString text = setting.trimmed();
    // "off" in any case and with spaces around it releases the key, leaving keyText_ and told_ as
    // they were.
    if (text.compare(Off, Qt::CaseInsensitive) == 0) {
        hotkey_.clear();
        return;
    }
    keyText_ = text.isEmpty() ? use_.defaultKey : text;
    if (!hotkey_.set(keyText_))
        tell(hotkey_.error());
}

void SettingHotkey::tell(const QString& reason) {
    // Later failures stay silent until the menu handler resets told_.
    if (told_)
        return;
    told_ = true;
    MsgBox(QStringLiteral("The hotkey %1 for %2 cannot be used: %3\n\nChoose another in Tools & Options, %4")
               .arg(keyText_, use_.window, reason, use_.menuItem),
           vbOKOnly, vbInformation);
}
