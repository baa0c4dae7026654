// The clipboard copies of the windows: plain text, and secrets kept out of clipboard histories
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

// A secret (a password) goes on the clipboard with the hint clipboard managers read to keep it out
// of their history, and is cleared after a delay if the clipboard still holds it then.
class Clipboard : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultClearDelay{30000};
    // The format clipboard managers look for; its content "secret" asks them not to keep the text.
    static inline const QString SecretHintFormat = QStringLiteral("x-kde-passwordManagerHint");

    explicit Clipboard(std::chrono::milliseconds clearDelay = DefaultClearDelay, QObject* parent = nullptr);
    ~Clipboard() override;

    // The program's one clipboard service, alive until the application ends, so a secret copied from
    // a window is cleared also when that window has closed.
    static Clipboard* instance();
    // The program's one goes while the application object still exists (it is its parent only so
    // that a program without that call still frees it).
    static void dropInstance();

    void setClearDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds clearDelay() const;

    // Puts text on the clipboard, marked secret, in place of what it held, and starts the delay.
    void copySecret(const QString& text);
    // A secret copied is waiting to be cleared.
    bool clearPending() const { return timer_.isActive(); }
    // Clears the secret now (a lock) if the clipboard still holds it; what the user copied since stays.
    void clearSecret();

private:
    void clearIfStillHeld();

    QTimer timer_;
    QString secret_;
};
