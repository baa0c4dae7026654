// global key setting: a key for the whole desktop, kept in the settings row, that brings up a window
#pragma once

#include "platform/GlobalHotkey.h"

#include <QObject>
#include <functional>

// Takes the key a column of the settings row names (empty for its default, "Off" for none) and brings
// up its window on each press. A key that cannot be had is told once in a box, and the program goes
// on; the Tools menu's item that sets it comes back through `changed`.
class SettingHotkey : public QObject {
    Q_OBJECT

public:
    static inline const QString Off = QStringLiteral("Off");

    struct Use {
        QString column;     // of the settings row
        QString defaultKey; // while the column is empty
        QString window;     // as the box names it: "the search window"
        QString menuItem;   // the Tools menu's item that sets it
        std::function<void()> bringUp;
        // Set while the object lives; the menu item calls it with the new setting.
        std::function<void(const QString&)>* changed = nullptr;
    };

    explicit SettingHotkey(Use use, QObject* parent = nullptr);
    ~SettingHotkey() override;

    // Reads the setting from the file and takes its key.
    void start();
    // Takes the key of a setting's value.
    void apply(const QString& setting);

    platform::GlobalHotkey* hotkey() { return &hotkey_; }

private:
    void tell(const QString& reason);

    Use use_;
    platform::GlobalHotkey hotkey_;
    QString keyText_;
    bool told_ = false;
};
