// The base of every window: Load, QueryUnload and Unload steps, one instance per class (see Forms.h).
#pragma once

#include <QPointer>
#include <QWidget>

class QCloseEvent;
class Form;

namespace forms::detail {
void adopt(const QMetaObject& type, Form* form);
void drop(const QMetaObject& type);
} // namespace forms::detail

// A window is created by forms::get<T>() (never with new or on the stack in program code): the
// constructor only builds the controls, then the registry names the window after its class and runs
// Form_Load. Unloading, by forms::unload<T>() or by the close box, runs Form_QueryUnload and then
// Form_Unload; either may set cancel, and the window then stays loaded (the handler may hide it).
// An unload that goes through hides the window, forgets it and deletes it once control is back in
// the event loop (deleting it at once would pull it from under the handler that asked).
class Form : public QWidget {
    Q_OBJECT

public:
    // Why an unload was asked for, as the QueryUnload step sees it.
    enum UnloadMode {
        vbFormControlMenu = 0, // the close box
        vbFormCode = 1,        // forms::unload or close() from code
        vbAppWindows = 2,      // the session ends
    };
    Q_ENUM(UnloadMode)

    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // Runs the unload steps; true when the window went (it is then forgotten and deleted later).
    bool unloadForm(UnloadMode mode = vbFormCode);
    bool isUnloading() const { return unloading_; }
    // Unloaded or dropped: forgotten, and deleted once nothing holds it.
    bool isGone() const { return gone_; }

    // Keeps a window from being deleted while code of it runs events (doEvents, a nested wait): an
    // unload meanwhile still forgets and hides it, and the deletion waits until the last hold ends.
    // The holder sees the unload by gone() and stops.
    class Hold {
    public:
        explicit Hold(Form* form);
        ~Hold();
        Q_DISABLE_COPY_MOVE(Hold)
        // The window was unloaded or dropped (or deleted by its owner) since the hold began.
        bool gone() const { return !form_ || form_->gone_; }

    private:
        QPointer<Form> form_;
    };

    // Another writer changed the database file (a sync engine, a copy put in its place): the window
    // shows what the file holds now and keeps what the user is typing. Windows that show no records
    // have nothing to do.
    virtual void reloadFromFile() {}

    // Shows the window modal to the whole program and returns once it is hidden or unloaded.
    // In test mode (see DialogAnswers) the queued modal action runs instead of a user.
    void showModal();

Q_SIGNALS:
    void hidden();

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(bool& cancel, UnloadMode mode) {
        Q_UNUSED(cancel);
        Q_UNUSED(mode);
    }
    virtual void Form_Unload(bool& cancel) { Q_UNUSED(cancel); }
    // The window became the active one.
    virtual void Form_Activate() {}

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend void forms::detail::adopt(const QMetaObject& type, Form* form);
    friend void forms::detail::drop(const QMetaObject& type);

    // Hidden, timers stopped, deleted later if the registry made it; no steps run.
    void discard();

    bool managed_ = false; // made by the registry, so it may delete it
    bool unloading_ = false;
    bool gone_ = false; // unloaded or dropped; waiting to be deleted
    int holds_ = 0;
};
