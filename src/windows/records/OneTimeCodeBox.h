// The one-time code of the record shown, at the end of its password box, with the seconds it has left.
#pragma once

#include "platform/Totp.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class ClickLabel;
class QLabel;
class QLineEdit;

// Shown only while the notes hold an otpauth://totp/ line. It lies over the right end of the password
// box (a sibling, so a disabled box leaves it usable) and keeps the box's text clear of it.
class OneTimeCodeBox : public QWidget {
    Q_OBJECT

public:
    OneTimeCodeBox(QLineEdit* passwordBox, QWidget* parent);

    // Reads the secret from the notes the record shows; no secret hides the box.
    void setNotes(const QString& notes);
    bool hasSecret() const { return secret_.has_value(); }
    // The code as it would be copied now (digits only); empty without a secret.
    QString currentCode() const;

    // Seconds since 1970 (UTC); the system clock unless a test sets another.
    void setClock(std::function<qint64()> clock);

    void ImageCopyOtp_Click();

    QLabel* LabelOtp;
    QLabel* LabelOtpSecs;
    ClickLabel* ImageCopyOtp;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void scheduleNextTick();
    void place();

    QLineEdit* passwordBox_;
    std::optional<platform::totp::Secret> secret_;
    std::function<qint64()> clock_;
    QTimer tick_;
    QString shownCode_;
};
