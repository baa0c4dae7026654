#include "windows/palette/Palette.h"

#include "app/Module1.h"
#include "data/Recordset.h"
#include "platform/DoEvents.h"
#include "windows/common/Clipboard.h"
#include "windows/common/Forms.h"
#include "windows/common/Guarded.h"
#include "windows/common/LockHooks.h"
#include "windows/common/MsgBox.h"
#include "windows/launcher/FlyoutSource.h"
#include "windows/launcher/Form4.h"
#include "windows/launcher/Form5.h"
#include "windows/launcher/Form6.h"
#include "windows/login/Form2.h"
#include "windows/records/Form1.h"
#include "windows/records/RecordsList.h"

#include <QAbstractListModel>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using platform::doEvents;

namespace {

const QString Notes = QStringLiteral("Notes");

// Qt reports a plain widget as a part ("filler") even when it is a window; screen readers announce a
// dialog as one.
QAccessibleInterface* paletteAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("Palette") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

// In place before any palette exists: with a screen reader listening, the window's first change (its
// title, its first child) already asks Qt for its interface, which Qt keeps from then on.
[[maybe_unused]] const bool paletteReported = (QAccessible::installFactory(paletteAccessible), true);

// What a screen reader says after an entry's description.
QString categoryWord(const QString& category) {
    if (category == QLatin1String("Accounts"))
        return QStringLiteral("Account");
    if (category == QLatin1String("Links"))
        return QStringLiteral("Link");
    if (category == QLatin1String("Shortcuts"))
        return QStringLiteral("Shortcut");
    return QStringLiteral("Note");
}

QIcon categoryIcon(const QString& category) {
    QStyle* style = QApplication::style();
    if (category == QLatin1String("Accounts"))
        return style->standardIcon(QStyle::SP_ComputerIcon);
    if (category == QLatin1String("Links"))
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    if (category == QLatin1String("Shortcuts"))
        return style->standardIcon(QStyle::SP_DirLinkIcon);
    return style->standardIcon(QStyle::SP_FileIcon);
}

// Watches the launcher being shown by a login that went through, then shows the palette in its place.
class LauncherShown : public QObject {
public:
    explicit LauncherShown(QWidget* launcher) : QObject(launcher) { launcher->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            deleteLater();
            QTimer::singleShot(0, qApp, handlers::guarded([] {
                                   Form4* l = forms::find<Form4>();
                                   if (!l || l->Label7[7]->text() != QLatin1String("Logout"))
                                       return;
                                   l->hide();
                                   forms::get<Palette>()->showPalette();
                               }));
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The matches as list rows; only the rows in view are ever asked for, so 100,000 cost nothing to show.
class PaletteModel : public QAbstractListModel {
public:
    explicit PaletteModel(QObject* parent) : QAbstractListModel(parent) {}

    void set(const QList<PaletteRecord>* records, std::vector<int> rows) {
        beginResetModel();
        records_ = records;
        rows_ = std::move(rows);
        endResetModel();
    }
    const PaletteRecord* at(int row) const {
        return records_ && row >= 0 && row < int(rows_.size()) ? &records_->at(rows_[row]) : nullptr;
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const PaletteRecord* r = at(index.row());
        if (!r)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            // Plain text, as the item views draw it; a note says what it is.
            return r->category == Notes ? QString(r->description + QStringLiteral("  (Note)"))
                                        : r->description;
        case Qt::DecorationRole: {
            // One icon per category, kept: an icon made anew decodes its image again at every sizing.
            auto icon = icons_.constFind(r->category);
            if (icon == icons_.cend())
                icon = icons_.insert(r->category, categoryIcon(r->category));
            return *icon;
        }
        case Qt::AccessibleTextRole:
            return QString(r->description + QStringLiteral(", ") + categoryWord(r->category));
        case Qt::ToolTipRole:
            return categoryWord(r->category);
        default:
            return {};
        }
    }

private:
    const QList<PaletteRecord>* records_ = nullptr;
    std::vector<int> rows_;
    mutable QHash<QString, QIcon> icons_;
};

Palette::Palette()
    : TextSearch(new QLineEdit(this)), ListRecords(new QListView(this)), model_(new PaletteModel(this)) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("PelmoraExp"));
    setAccessibleName(QStringLiteral("Search Records"));
    TextSearch->setObjectName(QStringLiteral("TextSearch"));
    TextSearch->setAccessibleName(QStringLiteral("Search"));
    TextSearch->setPlaceholderText(QStringLiteral("Search"));
    TextSearch->setClearButtonEnabled(false);
    ListRecords->setObjectName(QStringLiteral("ListRecords"));
    ListRecords->setAccessibleName(QStringLiteral("Records"));
    ListRecords->setModel(model_);
    ListRecords->setUniformItemSizes(true);
    // The icon theme's pictures come in several sizes: one size keeps every entry one line high.
    const int iconSide = ListRecords->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, ListRecords);
    ListRecords->setIconSize(QSize(iconSide, iconSide));
    ListRecords->setFocusPolicy(Qt::NoFocus);
    ListRecords->setSelectionMode(QAbstractItemView::SingleSelection);
    ListRecords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListRecords->setTextElideMode(Qt::ElideRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(TextSearch);
    layout->addWidget(ListRecords);
    resize(420, 320);
    TextSearch->installEventFilter(this);
    connect(TextSearch, &QLineEdit::textChanged, this, handlers::guarded(this, &Palette::TextSearch_Change));
    connect(ListRecords, &QListView::activated, this, handlers::guarded(this, &Palette::go));
}

Palette::~Palette() = default;

void Palette::Form_Load() {}

void Palette::hideEvent(QHideEvent* event) {
    // Open only while shown: compaction, a new key or a lock may replace or close the file meanwhile.
    if (cn_.State() == data::Connection::adStateOpen)
        cn_.Close();
    model_->set(nullptr, {});
    matcher_.setRecords({});
    Form::hideEvent(event);
}

void Palette::Form_Unload(bool& cancel) {
    Q_UNUSED(cancel);
    model_->set(nullptr, {});
    matcher_.setRecords({});
}

void Palette::popUp() {
    // After a lock nothing may open the file (its key is gone) before the password: the tray's way in.
    const bool locked = LockHooks::locked();
    Form4* launcher = locked ? nullptr : forms::get<Form4>();
    if (locked ||
        (launcher->Label7[7]->isEnabled() && launcher->Label7[7]->text() == QLatin1String("Login"))) {
        Form2* login = forms::get<Form2>();
        // Once the dialog goes, the palette follows if the password was right. The dialog hides before
        // it unlocks and shows the launcher: the palette waits for that showing, and takes its place.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(login, &Form::hidden, login, [once] {
            QObject::disconnect(*once);
            Form4* shown = forms::find<Form4>();
            if (!shown)
                return;
            auto* watch = new LauncherShown(shown);
            // A dialog given up never shows the launcher: a later showing is none of the palette's.
            QTimer::singleShot(2000, watch, &QObject::deleteLater);
        });
        if (locked)
            login->showLauncher();
        else
            login->mLog_Click();
        return;
    }
    forms::get<Palette>()->showPalette();
}

void Palette::showPalette() {
    if (cn_.State() != data::Connection::adStateOpen)
        cn_.Open(Module1::connectionString());
    matcher_.setRecords(PaletteMatcher::read(cn_));
    TextSearch->blockSignals(true);
    TextSearch->clear();
    TextSearch->blockSignals(false);
    TextSearch_Change();
    placeOnPointerScreen();
    show();
    raise();
    activateWindow();
    // Brought up again moments after it closed, the window can still be the one the system focuses
    // while no widget of ours counts as active: the search box would get the keys but a screen reader
    // would never hear that it has the focus.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
    TextSearch->setFocus(Qt::ActiveWindowFocusReason);
}

void Palette::reloadFromFile() {
    if (!isVisible() || cn_.State() != data::Connection::adStateOpen)
        return;
    try {
        matcher_.setRecords(PaletteMatcher::read(cn_));
    } catch (const data::DbError&) {
        return; // the records as they were read stay listed
    }
    TextSearch_Change();
}

void Palette::placeOnPointerScreen() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void Palette::TextSearch_Change() {
    const std::vector<int>& matches = matcher_.match(TextSearch->text());
    model_->set(
        &matcher_.records(),
        std::vector<int>(matches.begin(), matches.begin() + qMin<qsizetype>(matches.size(), MaxShown)));
    if (model_->rowCount() > 0)
        ListRecords->setCurrentIndex(model_->index(0));
}

const PaletteRecord* Palette::chosen() const {
    return model_->at(ListRecords->currentIndex().row());
}

int Palette::shownCount() const {
    return model_->rowCount();
}

void Palette::moveChoice(int step) {
    const int count = model_->rowCount();
    if (count == 0)
        return;
    const int row = qBound(0, ListRecords->currentIndex().row() + step, count - 1);
    ListRecords->setCurrentIndex(model_->index(row));
    ListRecords->scrollTo(model_->index(row));
}

bool Palette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TextSearch && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const auto run = [this](auto step) {
            handlers::guarded(this, step)();
            return true;
        };
        switch (key->key()) {
        case Qt::Key_Up:
            moveChoice(-1);
            return true;
        case Qt::Key_Down:
            moveChoice(1);
            return true;
        case Qt::Key_PageUp:
            moveChoice(-qMax(1, ListRecords->height() / qMax(1, ListRecords->sizeHintForRow(0))));
            return true;
        case Qt::Key_PageDown:
            moveChoice(qMax(1, ListRecords->height() / qMax(1, ListRecords->sizeHintForRow(0))));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return run(&Palette::go);
        case Qt::Key_Escape:
            hide();
            return true;
        case Qt::Key_C:
            if (mods == Qt::ControlModifier)
                return run(&Palette::copyPassword);
            break;
        case Qt::Key_B:
            if (mods == Qt::ControlModifier)
                return run(&Palette::copyUserId);
            break;
        default:
            break;
        }
    }
    return Form::eventFilter(watched, event);
}

bool Palette::event(QEvent* event) {
    // Leaving the palette closes it, as a pop-up menu closes.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return Form::event(event);
}

QString Palette::chosenField(const QString& column) {
    const PaletteRecord* record = chosen();
    if (!record)
        return {};
    data::Recordset rs;
    rs.Open(QStringLiteral("Select * from Notes"), cn_);
    rs.setFilter(QStringLiteral("ID=%1").arg(record->id));
    if (rs.RecordCount() == 0)
        return {};
    return rs.Fields(column).Value().toString();
}

void Palette::copyPassword() {
    const QString password = chosenField(QStringLiteral("Pwd"));
    if (!password.isEmpty())
        Clipboard::instance()->copySecret(password);
}

void Palette::copyUserId() {
    const QString user = chosenField(QStringLiteral("UserID"));
    if (!user.isEmpty())
        Clipboard::instance()->copySecret(user);
}

void Palette::go() {
    const PaletteRecord* record = chosen();
    if (!record)
        return;
    const int id = record->id;
    const QString category = record->category;
    const Hold hold(this);
    hide();
    // The flyouts and a records window shown for editing make way, as a launcher item makes them:
    // the records window is loaded again for the record's category, hidden, and runs it.
    forms::unload<Form6>();
    forms::unload<Form5>();
    FlyoutSource::unload();
    doEvents();
    Module1::SelSubCategory.clear();
    Module1::SelSubCatCateg.clear();
    Module1::SelCategory = category;
    FlyoutSource* source = FlyoutSource::load();
    Form1* records = forms::find<Form1>();
    if (!source || !records) {
        Module1::SelCategory.clear();
        return;
    }
    const int entry = records->records()->entryOf(id);
    if (entry < 0) {
        Module1::SelCategory.clear();
        return;
    }
    if (category == Notes) {
        // Go does nothing for a note: it is opened in the records window instead.
        Module1::SelCategory.clear();
        forms::unload<Form1>();
        doEvents();
        Form1* shown = Form1::showAtRightEdge();
        if (shown)
            shown->selectDescription(shown->records()->entryOf(id));
        return;
    }
    source->selectEntry(entry);
    doEvents();
    if (FlyoutSource* loaded = FlyoutSource::loaded())
        loaded->runEntry();
    doEvents();
    Module1::SelCategory.clear();
}
