// import summary window: what an import will add, and what to do with records already there
#pragma once

#include <QDialog>
#include <QMap>
#include <QStringList>

class QLabel;
class QPushButton;

class ImportSummary : public QDialog {
    Q_OBJECT

public:
    enum Choice { Cancel, Skip, AddAnyway };

    // leftOut: what of the file does not become part of a record; unresolved: field references kept as
    // written. Each line names its entry.
    ImportSummary(const QString& format, const QMap<QString, int>& perCategory, int duplicates,
                  const QStringList& leftOut, const QStringList& unresolved, QWidget* parent = nullptr);

    // Shows the window modally (tests answer it with DialogAnswers::setNextModal) and returns the choice.
    Choice ask();

    QLabel* LabelSummary;
    QPushButton* CmdSkip; // "Skip" them; "Import" when nothing looks like a record already there
    QPushButton* CmdAddAnyway;
    QPushButton* CmdCancel;

    // The text of the window, for the counts given.
    static QString summaryText(const QString& format, const QMap<QString, int>& perCategory, int duplicates,
                               const QStringList& leftOut, const QStringList& unresolved);

private:
    Choice choice_ = Cancel;
};
