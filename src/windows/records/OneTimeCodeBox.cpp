/*
 * Shows a time-based one-time code over the right end of a password box, with the seconds it has
 * left and a copy button. setNotes looks for a secret in the notes, and hides the box when there
 * is none; refresh works out the code and countdown from clock_. A single-shot timer, started
 * afresh just after each whole second, calls refresh while the box is visible, and hideEvent stops
 * it. place fixes the label widths and reserves room in the password box through its text margins.
 */
#include "windows/records/OneTimeCodeBox.h"

#include "windows/common/ClickLabel.h"
#include "windows/common/Clipboard.h"
#include "windows/common/Guarded.h"
#include "windows/common/WindowLook.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace totp = platform::totp;

namespace {

// "123 456", "1234 5678": halves are easier to read out and type.
QString grouped(const QString& code) {
    if (code.size() < 6)
        return code;
    // The first half takes the odd digit: 7 digits give half = 7 − 3 = 4, "1234 567"; 6 digits
    // give "123 456".
    const qsizetype half = code.size() - code.size() / 2;
    return code.left(half) + QLatin1Char(' ') + code.mid(half);
}

} // namespace

OneTimeCodeBox::OneTimeCodeBox(QLineEdit* passwordBox, QWidget* parent)
    : QWidget(parent), passwordBox_(passwordBox), clock_([] { return QDateTime::currentSecsSinceEpoch(); }) {
    setObjectName(QStringLiteral("PicOtp"));
    setAccessibleName(QStringLiteral("One-time code"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    LabelOtp = new QLabel(this);
    LabelOtp->setObjectName(QStringLiteral("LabelOtp"));
    LabelOtp->setFont(look::arial(8.25, true));
    LabelOtp->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelOtpSecs = new QLabel(this);
    LabelOtpSecs->setObjectName(QStringLiteral("LabelOtpSecs"));
    LabelOtpSecs->setFont(look::arial(8.25));
    QPalette grey = LabelOtpSecs->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    LabelOtpSecs->setPalette(grey);
    ImageCopyOtp = new ClickLabel(this);
    ImageCopyOtp->setObjectName(QStringLiteral("ImageCopyOtp"));
    ImageCopyOtp->setPixmap(QPixmap(QStringLiteral(":/records/copy.png")));
    ImageCopyOtp->setAlignment(Qt::AlignCenter);
    ImageCopyOtp->setCursor(Qt::PointingHandCursor);
    ImageCopyOtp->setToolTip(QStringLiteral("Copy One-Time Code to Clipboard"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 0, 1, 0);
    row->setSpacing(4);
    row->addWidget(LabelOtp);
    row->addWidget(LabelOtpSecs);
    row->addWidget(ImageCopyOtp);

    // Single-shot and started with a new delay each time, so every tick lands just after a second
    // turns instead of drifting.
    tick_.setSingleShot(true);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, handlers::guarded([this] {
        refresh();
        scheduleNextTick();
    }));
    connect(ImageCopyOtp, &ClickLabel::clicked, this,
            handlers::guarded(this, &OneTimeCodeBox::ImageCopyOtp_Click));
    hide();
}

void OneTimeCodeBox::setNotes(const QString& notes) {
    // Most notes hold no such line: no need to read them line by line.
    secret_.reset();
    if (notes.contains(QLatin1String("otpauth://"), Qt::CaseInsensitive))
        secret_ = totp::fromNotes(notes);
    // A secret that yields no code counts as none.
    if (secret_ && totp::code(*secret_, clock_()).isEmpty())
        secret_.reset();
    if (!secret_) {
        hide();
        // Without the box the password text gets back the full width.
        passwordBox_->setTextMargins(0, 0, 0, 0);
        shownCode_.clear();
        return;
    }
    refresh();
    place();
    show();
    // When the window is hidden, show() leaves the box invisible and no timer runs until showEvent
    // starts one.
    if (isVisible())
        scheduleNextTick();
}

QString OneTimeCodeBox::currentCode() const {
    return secret_ ? totp::code(*secret_, clock_()) : QString();
}

void OneTimeCodeBox::setClock(std::function<qint64()> clock) {
    clock_ = std::move(clock);
    // Refreshes at once so the labels follow the new clock without waiting for a tick.
    refresh();
}

void OneTimeCodeBox::ImageCopyOtp_Click() {
    // The code of this moment, which may have turned since the last tick; copied as a password is.
    const QString code = currentCode();
    if (!code.isEmpty())
        Clipboard::instance()->copySecret(code);
}

void OneTimeCodeBox::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    scheduleNextTick();
}

void OneTimeCodeBox::hideEvent(QHideEvent* event) {
    // Nothing ticks while the window is hidden or the record has no secret.
    tick_.stop();
    QWidget::hideEvent(event);
}

void OneTimeCodeBox::refresh() {
    if (!secret_)
        return;
    const qint64 now = clock_();
    const QString code = totp::code(*secret_, now);
    // The code label changes only when the code does; shownCode_ is cleared when the secret goes,
    // so a new secret always sets its text.
    if (code != shownCode_) {
        shownCode_ = code;
        LabelOtp->setText(grouped(code));
        LabelOtp->setAccessibleName(QStringLiteral("One-time code ") + grouped(code));
    }
    const int left = totp::secondsLeft(*secret_, now);
    LabelOtpSecs->setText(QString::number(left) + QLatin1Char('s'));
    LabelOtpSecs->setAccessibleName(QString::number(left) + QStringLiteral(" seconds left"));
}

void OneTimeCodeBox::scheduleNextTick() {
    // Just after the next whole second, so the countdown turns with the clock.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() % 1000;
    // At 300 ms past a second the timer waits 705 ms, firing 5 ms after the next second.
    tick_.start(int(1000 - ms) + 5);
}

void OneTimeCodeBox::place() {
    // Wide enough for the longest code of this length, so the box does not jump as the digits change.
    const QFontMetrics codeMetrics(LabelOtp->font());
    LabelOtp->setFixedWidth(
        codeMetrics.horizontalAdvance(grouped(QString(secret_->digits, QLatin1Char('0')))) + 2);
    const QFontMetrics secsMetrics(LabelOtpSecs->font());
    LabelOtpSecs->setFixedWidth(
        secsMetrics.horizontalAdvance(QString::number(secret_->period) + QLatin1Char('s')) + 2);
    const int frame = 2;
    const QRect box = passwordBox_->geometry();
    const int height = box.height() - 2 * frame;
    // At most three quarters of the password box: a box 200 pixels wide gives 100 + 50 = 150.
    const int width = qMin(sizeHint().width(), box.width() / 2 + box.width() / 4);
    // QRect::right() is left + width − 1, hence the + 1 to put the box's right edge frame pixels
    // inside the password box's.
    setGeometry(box.right() - frame - width + 1, box.top() + frame, width, height);
    // The right margin matches the box's width, so typed text stops before the code.
    passwordBox_->setTextMargins(0, 0, width, 0);
    raise();
}
