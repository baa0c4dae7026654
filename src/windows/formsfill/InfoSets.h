// The information sets of the Forms Fill window: the sets in title order, their title list and the set shown.
#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// Owns the recordset of the sets (sorted by title, optionally only the sets linked to one record) and
// the title entries built from it: entry n is always row n + 1. Every change of the rows or of their
// order refills both sides together, and the set shown is kept by its ID, so a write always lands in
// the set whose boxes are on screen, wherever a search or a failed step left the recordset.
class InfoSets {
public:
    static constexpr int IdColumn = 0;
    static constexpr int TitleColumn = 1;
    static constexpr int FirstIndex = 2; // control index of the first row of boxes
    static constexpr int LastIndex = 17;
    static constexpr int LinkColumn = 34;
    // The boxes with control index i show the label at 2i - 2 and the value at 2i - 1.
    static constexpr int labelColumn(int index) { return 2 * index - 2; }
    static constexpr int valueColumn(int index) { return 2 * index - 1; }

    // "Select * from FrmFill" on cn, sorted by title; with linkedTo, only the sets whose ALRecID is
    // that record's ID. The first set is shown. Throws DbError.
    void open(const data::Connection& cn, std::optional<int> linkedTo);
    void close();
    bool isOpen() const;

    int count() const; // 0 while closed
    const QStringList& titles() const { return titles_; }
    std::optional<int> linkedTo() const { return linkedTo_; }
    data::Recordset* recordset() const { return rs_.get(); }

    // ID of the set shown; 0 when none is.
    int shownId() const { return shownId_; }
    // Its title entry, -1 when none is shown.
    int shownEntry() const;
    // Shows the set of title entry n. Throws DbError when there is no such entry.
    void select(int entry);
    // Moves the recordset onto the set shown; false when none is shown or it is gone.
    bool makeShownCurrent();
    // A column of the set shown (Null when none is shown).
    QVariant shownValue(int column);

    struct Saved {
        QString error;         // the first failure's description; empty when all was stored
        QString keptAs;        // the title the other writer's version was kept under, if one was
        bool restored = false; // the set had been deleted elsewhere and was written again
    };
    // Writes (column, value) pairs into the set shown, only the columns whose stored value differs, in
    // one update. A value a column cannot hold is left out and the others are still stored. Where
    // another writer changed one of those columns since the set was read, the values given still win
    // and the set as the file held it is kept as a set of its own, its title marked (the titles are
    // filled again). Where another writer deleted the set meanwhile, it is written again whole, with
    // its ID, and the values given over it.
    Saved write(const QList<QPair<int, QVariant>>& columns);

    // Adds a set with this title (linked to a record when given) and shows it. Throws DbError; nothing
    // is added then.
    int add(const QString& title, std::optional<int> linkTo = std::nullopt);
    // Deletes the set shown; the first set by title is shown afterwards, or none. Throws DbError.
    void removeShown();
    // Gives the set shown a new title; it stays shown at its new place. Throws DbError.
    void rename(const QString& title);
    // Links the set shown to a record. Throws DbError.
    void link(int recordId);

    // The first set whose title contains text, searching from the first set (next: from the set after
    // the one shown, going round to the first at the end); it is shown. Returns its entry, or -1 with
    // the shown set unchanged.
    int find(const QString& text, bool next);

    // Sorts the rows again, rebuilds the titles from them and keeps the set shown.
    void refill();
    // Reads the sets anew from cn (the same ones: linked or all), keeping the set shown while the file
    // still holds it, else showing the first. Throws DbError.
    void reopen(const data::Connection& cn);

private:
    int currentId() const;
    // Sets the values that differ from the stored ones on the current row; true when one did. The first
    // value refused is named in error.
    bool setValues(const QList<QPair<int, QVariant>>& columns, QString* error);
    void showCurrent();

    std::unique_ptr<data::Recordset> rs_;
    QStringList titles_;
    std::optional<int> linkedTo_;
    int shownId_ = 0;
};
