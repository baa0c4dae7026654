// Handlers that keep their errors: Qt's event dispatch is not exception-safe, so an error a slot
// did not expect is reported where it happened and never unwinds through Qt's frames.
#pragma once

#include "windows/common/Form.h"

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace handlers {

// Shows the error now being handled in a message box (the engine's words for a database error).
void reportCurrentError() noexcept;

// Wraps a handler for connect(): the slot gets the signal's arguments when it takes them, none
// otherwise, and any error it throws is reported.
template <class F> auto guarded(F f) {
    return [f = std::move(f)](auto&&... args) mutable noexcept {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                std::invoke(f, std::forward<decltype(args)>(args)...);
            else
                std::invoke(f);
        } catch (...) {
            reportCurrentError();
        }
    };
}

// The same for a member function: guarded(this, &Form7::CmdRemCancel_Click). A window outlives its
// handler: unloaded by events the handler lets run, it is deleted only after the handler returns.
template <class Obj, class M> auto guarded(Obj* object, M member) {
    return guarded([object, member](auto&&... args) {
        [[maybe_unused]] const auto hold = [object] {
            if constexpr (std::is_base_of_v<Form, Obj>)
                return Form::Hold(object);
            else
                return 0;
        }();
        if constexpr (std::is_invocable_v<M, Obj*, decltype(args)...>)
            std::invoke(member, object, std::forward<decltype(args)>(args)...);
        else
            std::invoke(member, object);
    });
}

} // namespace handlers
