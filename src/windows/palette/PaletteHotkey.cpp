#include "windows/palette/PaletteHotkey.h"

#include "app/Module1.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/launcher/Form4.h"
#include "windows/palette/Palette.h"

PaletteHotkey::PaletteHotkey(QObject* parent) : QObject(parent) {
    connect(&hotkey_, &platform::GlobalHotkey::activated, this, handlers::guarded([] { Palette::popUp(); }));
    connect(&hotkey_, &platform::GlobalHotkey::failed, this,
            handlers::guarded([this](const QString& reason) { tell(reason); }));
}

PaletteHotkey::~PaletteHotkey() {
    Form4::hotkeyChanged = nullptr;
}

void PaletteHotkey::start() {
    Form4::hotkeyChanged = [this](const QString& setting) {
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
            setting = rs.Fields(QStringLiteral("Options8")).Value().toString();
        }
    } catch (const data::DbError&) {
        // The settings row unreadable, the default key holds.
    }
    apply(setting);
}

void PaletteHotkey::apply(const QString& setting) {
    const QString text = setting.trimmed();
    if (text.compare(Off, Qt::CaseInsensitive) == 0) {
        hotkey_.clear();
        return;
    }
    keyText_ = text.isEmpty() ? platform::GlobalHotkey::DefaultKey : text;
    if (!hotkey_.set(keyText_))
        tell(hotkey_.error());
}

void PaletteHotkey::tell(const QString& reason) {
    if (told_)
        return;
    told_ = true;
    MsgBox(
        QStringLiteral("The hotkey %1 for the search window cannot be used: %2\n\nChoose another in Tools & "
                       "Options, Hotkey\u2026")
            .arg(keyText_, reason),
        vbOKOnly, vbInformation);
}
