// Forms Fill window: names and small steps its parts share (included by the window's own files only)
#pragma once

#include "data/DbError.h"

#include <QPointer>

class Form7;

namespace form7 {

// True while form is still the loaded window: one kept across events that ran (a yield, a message
// box) may have been closed or deleted meanwhile, and its step then stops without touching it.
bool stillOpen(const QPointer<Form7>& form);
// Lets the waiting events run; false when form went meanwhile.
[[nodiscard]] bool yieldEvents(Form7* form);

// Runs one step whose failure is passed over.
template <class F> void skipping(F&& step) {
    try {
        step();
    } catch (const data::DbError&) {
    }
}

} // namespace form7
