// The registry of windows: each window class has at most one instance, made on its first reference.
#pragma once

#include "windows/common/Form.h"

#include <QList>
#include <type_traits>

namespace forms {
namespace detail {
Form* find(const QMetaObject& type);
// Registers a new window, names it after its class and runs its load step.
void adopt(const QMetaObject& type, Form* form);
bool unload(const QMetaObject& type, Form::UnloadMode mode);
void drop(const QMetaObject& type);
void forget(Form* form);

template <class T> constexpr void check() {
    static_assert(std::is_base_of_v<Form, T>, "windows derive from Form");
    static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value, "each window class needs Q_OBJECT: it is its key");
}
} // namespace detail

// The window, created and loaded on the first call. Its constructor must not ask for itself;
// its load step may (it then gets this same window). When the load step throws, the window is
// dropped and the error goes on to the caller. nullptr when the window was unloaded by events that
// ran during its own load step.
template <class T> T* get() {
    detail::check<T>();
    if (Form* f = detail::find(T::staticMetaObject))
        return static_cast<T*>(f);
    const QPointer<T> f = new T;
    detail::adopt(T::staticMetaObject, f);
    return f && !f->isGone() ? f.data() : nullptr;
}

// The window if it is loaded, without creating it.
template <class T> T* find() {
    detail::check<T>();
    return static_cast<T*>(detail::find(T::staticMetaObject));
}

template <class T> bool isLoaded() {
    return find<T>() != nullptr;
}

// Runs QueryUnload and Unload. True when the window is gone (or was not loaded); false when a step
// cancelled and the window stays.
template <class T> bool unload(Form::UnloadMode mode = Form::vbFormCode) {
    detail::check<T>();
    return detail::unload(T::staticMetaObject, mode);
}

// Forgets the window without running any of its steps; it is hidden and deleted later. The next
// get<T>() makes a new one.
template <class T> void drop() {
    detail::check<T>();
    detail::drop(T::staticMetaObject);
}

// The loaded windows, in the order they were loaded.
QList<Form*> loaded();
// The loaded window with this name, for code that cannot see the window's class (a window of a
// layer built later); nullptr when none is loaded.
Form* named(const QString& name);
// Forgets this window without running any of its steps, as drop<T>() does; nothing when it is not
// loaded.
void drop(Form* form);
// Unloads every window, the last loaded first; true if all went.
bool unloadAll(Form::UnloadMode mode = Form::vbFormCode);
// Forgets every window without events and deletes them now (test clean-up between cases).
void dropAll();

} // namespace forms
