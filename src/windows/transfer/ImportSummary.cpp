/*
 * Shows what reading an import file found and asks how to go on: skip the duplicates, add them
 * anyway, or cancel. The constructor builds the text with summaryText and sets the buttons by
 * whether duplicates exist. Each button stores its Choice before closing the dialog. ask resets
 * the choice to Cancel, then lets queuedmodal::play handle the dialog or runs it with exec, and
 * returns the stored choice.
 */
#include "windows/transfer/ImportSummary.h"

#include "windows/common/DialogAnswers.h"
#include "windows/common/Guarded.h"
#include "windows/common/MsgBox.h"
#include "windows/common/QueuedModal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ImportSummary::ImportSummary(const QString& format, const QMap<QString, int>& perCategory, int duplicates,
                             const QStringList& leftOut, const QStringList& unresolved, QWidget* parent)
    : QDialog(parent), LabelSummary(new QLabel(this)), CmdSkip(new QPushButton(this)),
      CmdAddAnyway(new QPushButton(QStringLiteral("Add anyway"), this)),
      CmdCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("ImportSummary"));
    setWindowTitle(ProgramTitle);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    LabelSummary->setTextFormat(Qt::PlainText);
    LabelSummary->setText(summaryText(format, perCategory, duplicates, leftOut, unresolved));
    // The label's accessible name and the dialog's description both carry the full summary.
    LabelSummary->setAccessibleName(LabelSummary->text());
    // A question read out as it shows.
    setAccessibleDescription(LabelSummary->text());
    CmdSkip->setObjectName(QStringLiteral("CmdSkip"));
    // With no duplicates there is nothing to skip, so this button reads Import and Add anyway is
    // hidden; the button still returns Skip.
    CmdSkip->setText(duplicates > 0 ? QStringLiteral("Skip") : QStringLiteral("Import"));
    CmdAddAnyway->setObjectName(QStringLiteral("CmdAddAnyway"));
    CmdAddAnyway->setVisible(duplicates > 0);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    // The accessible names are copied only after CmdSkip's text has been chosen above.
    for (QPushButton* b : {CmdSkip, CmdAddAnyway, CmdCancel})
        b->setAccessibleName(b->text());
    CmdSkip->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdSkip);
    buttons->addWidget(CmdAddAnyway);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelSummary);
    layout->addLayout(buttons);

    connect(CmdSkip, &QPushButton::clicked, this, handlers::guarded([this] {
                choice_ = Skip;
                accept();
            }));
    connect(CmdAddAnyway, &QPushButton::clicked, this, handlers::guarded([this] {
                choice_ = AddAnyway;
                accept();
            }));
    // Cancel rejects the dialog, while the other two buttons accept it.
    connect(CmdCancel, &QPushButton::clicked, this, handlers::guarded([this] {
                choice_ = Cancel;
                reject();
            }));
}

namespace {

// A heading and its lines; a long list is cut short, so that the window still fits on the screen.
void addList(QStringList* lines, const QString& heading, const QStringList& items) {
    constexpr int shown = 10;
    if (items.isEmpty())
        return;
    lines->append(heading);
    // At most 10 items are listed: 13 items show 10 lines and then "... and 3 more".
    for (qsizetype i = 0; i < items.size() && i < shown; ++i)
        lines->append(QStringLiteral("    ") + items.at(i));
    if (items.size() > shown)
        lines->append(QStringLiteral("    ... and %1 more").arg(items.size() - shown));
}

} // namespace

QString ImportSummary::summaryText(const QString& format, const QMap<QString, int>& perCategory,
                                   int duplicates, const QStringList& leftOut,
                                   const QStringList& unresolved) {
    QStringList lines;
    lines.append(QStringLiteral("File read as %1. Records to add:").arg(format));
    int total = 0;
    // Categories are listed in this fixed order. A missing key counts as 0 through value(), and
    // keys outside these four are not shown.
    for (const QString& category : {QStringLiteral("Accounts"), QStringLiteral("Links"),
                                    QStringLiteral("Shortcuts"), QStringLiteral("Notes")}) {
        const int n = perCategory.value(category);
        total += n;
        if (n > 0)
            lines.append(QStringLiteral("    %1: %2").arg(category).arg(n));
    }
    // "none" is shown when all four counts are zero.
    if (total == 0)
        lines.append(QStringLiteral("    none"));
    addList(&lines, QStringLiteral("Left out:"), leftOut);
    addList(&lines, QStringLiteral("Kept as written:"), unresolved);
    // The closing question is added only when duplicates exist, matching the visible Add anyway
    // button.
    if (duplicates > 0)
        lines.append(
            QStringLiteral("%1 of them have the same link and user ID as a record already there: skip "
                           "them, or add them anyway?")
                .arg(duplicates));
    return lines.join(QLatin1Char('\n'));
}

ImportSummary::Choice ImportSummary::ask() {
    // Cancel is the default, so a dialog closed without any button returns Cancel.
    choice_ = Cancel;
    bool leftOpen = false;
    // When play handles the dialog, its choice is used; a dialog it reports as left open counts as
    // Cancel.
    if (queuedmodal::play(this, LabelSummary->text(), leftOpen)) {
        if (leftOpen)
            choice_ = Cancel;
        return choice_;
    }
    // Otherwise the dialog runs modally, and a button handler sets the choice.
    exec();
    return choice_;
}
