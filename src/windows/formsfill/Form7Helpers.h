// Forms Fill window: names and small steps its parts share (included by the window's own files only)
#pragma once

#include "data/DbError.h"

namespace form7 {

// Runs one step whose failure is passed over.
template <class F> void skipping(F&& step) {
    try {
        step();
    } catch (const data::DbError&) {
    }
}

} // namespace form7
