// search palette: the global hotkey that brings it up, as the settings row names it
#pragma once

#include "platform/GlobalHotkey.h"

#include <QObject>

// Takes the key the settings name (Options8: empty for Ctrl+Alt+P, "Off" for none) and brings up the
// palette on each press. A key that cannot be had is told once in a box, and the program goes on.
class PaletteHotkey : public QObject {
    Q_OBJECT

public:
    static inline const QString Off = QStringLiteral("Off");

    // The program's one lives in main(), so it goes before the application object does.
    explicit PaletteHotkey(QObject* parent = nullptr);
    ~PaletteHotkey() override;

    // Reads the setting from the file and takes its key; the launcher's "Hotkey…" comes back here.
    void start();
    // Takes the key of a setting's value.
    void apply(const QString& setting);

    platform::GlobalHotkey* hotkey() { return &hotkey_; }

private:
    void tell(const QString& reason);

    platform::GlobalHotkey hotkey_;
    QString keyText_;
    bool told_ = false;
};
