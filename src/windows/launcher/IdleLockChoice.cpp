/*
 * Turns the Options7 text into minutes and back, and lets the user pick one. The constructor fills
 * the combo box from offered() plus the current value; OK keeps the selected item's minutes in
 * choice_, and Cancel clears it. ask() clears choice_, lets a queued test answer play the window
 * if there is one, and otherwise runs it with exec(); either way it returns choice_.
 */
#include "windows/launcher/IdleLockChoice.h"

#include "windows/common/DialogAnswers.h"
#include "windows/common/Guarded.h"
#include "windows/common/QueuedModal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A day: longer than that is not a lock any more.
constexpr int MostMinutes = 24 * 60;
// Read without regard to case, so "never" or "NEVER" in Options7 also means Never.
const QString NeverText = QStringLiteral("Never");
} // namespace

QList<int> IdleLockChoice::offered() {
    return {Never, 1, 2, 5, 10, 15, 30, 60};
}

int IdleLockChoice::minutesFrom(const QVariant& stored) {
    const QString text = stored.toString().trimmed();
    if (text.compare(NeverText, Qt::CaseInsensitive) == 0)
        return Never;
    bool ok = false;
    const int minutes = text.toInt(&ok);
    // Only whole minutes from 1 to 1440 are kept: "45" gives 45, while "0", "-5", "2000" and "abc"
    // all give DefaultMinutes, 10.
    return ok && minutes > 0 && minutes <= MostMinutes ? minutes : DefaultMinutes;
}

QString IdleLockChoice::toStored(int minutes) {
    return minutes == Never ? NeverText : QString::number(minutes);
}

QString IdleLockChoice::caption(int minutes) {
    if (minutes == Never)
        return NeverText;
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

IdleLockChoice::IdleLockChoice(int current, QWidget* parent)
    : QDialog(parent), LabelPrompt(new QLabel(this)), ComboMinutes(new QComboBox(this)),
      CmdOK(new QPushButton(QStringLiteral("OK"), this)),
      CmdCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("IdleLockChoice"));
    setWindowTitle(QStringLiteral("Lock When Idle"));
    LabelPrompt->setObjectName(QStringLiteral("LabelPrompt"));
    LabelPrompt->setText(QStringLiteral("Lock after this time without use of the program's windows:"));
    ComboMinutes->setObjectName(QStringLiteral("ComboMinutes"));
    ComboMinutes->setAccessibleName(QStringLiteral("Lock after"));
    LabelPrompt->setBuddy(ComboMinutes);
    QList<int> minutes = offered();
    // A value set another way is kept, in its place among the others.
    if (!minutes.contains(current)) {
        minutes.append(current);
        // Sorting starts after the first entry so Never stays at the top. For current 45, the list
        // becomes 0,1,2,5,10,15,30,45,60.
        std::sort(minutes.begin() + 1, minutes.end());
    }
    for (int m : minutes)
        ComboMinutes->addItem(caption(m), m);
    // The current value is always in the list by now, so indexOf finds it: 45 is at index 7.
    ComboMinutes->setCurrentIndex(int(minutes.indexOf(current)));
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    for (QPushButton* b : {CmdOK, CmdCancel})
        b->setAccessibleName(b->text());
    CmdOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelPrompt);
    layout->addWidget(ComboMinutes);
    layout->addLayout(buttons);

    connect(CmdOK, &QPushButton::clicked, this, handlers::guarded([this] {
                // The item's data is kept, not its caption: "10 minutes" gives 10.
                choice_ = ComboMinutes->currentData().toInt();
                accept();
            }));
    connect(CmdCancel, &QPushButton::clicked, this, handlers::guarded([this] {
                choice_.reset();
                reject();
            }));
}

std::optional<int> IdleLockChoice::ask() {
    // Cleared so that a choice from an earlier ask() is not returned again.
    choice_.reset();
    bool leftOpen = false;
    if (queuedmodal::play(this, LabelPrompt->text(), leftOpen)) {
        // A queued answer that leaves the window open counts as no choice.
        if (leftOpen)
            choice_.reset();
        return choice_;
    }
    exec();
    return choice_;
}
