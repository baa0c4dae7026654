/*
 * Keeps one program-wide observer in a function-local static and calls it, when set, for each
 * noted path.
 */
#include "data/FileWrites.h"

namespace data::FileWrites {
namespace {

Observer& observer() {
    static Observer current;
    return current;
}

} // namespace

void setObserver(Observer next) {
    observer() = std::move(next);
}

void noted(const QString& path) {
    if (observer())
        observer()(path);
}

} // namespace data::FileWrites
