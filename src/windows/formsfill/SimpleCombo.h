// A combo box whose list is always open under its edit field.
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;

// Picking an entry puts its text into the edit field; typing a text that is not the selected entry's
// leaves no entry selected.
class SimpleCombo : public QWidget {
    Q_OBJECT

public:
    explicit SimpleCombo(QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    QListWidget* list() const { return list_; }

    QString text() const;
    void setText(const QString& text);
    // The selected entry, -1 for none.
    int currentIndex() const;
    void setCurrentIndex(int index);
    int count() const;
    QString itemText(int index) const;
    void addItem(const QString& text);
    // Empties the list and the edit field.
    void clear();

Q_SIGNALS:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* edit_;
    QListWidget* list_;
};
