/*
 * Keeps one function-local Maker and forwards load, loaded and unload to its callbacks; while a
 * callback is unset, load and loaded return nullptr and unload does nothing.
 */
#include "windows/launcher/FlyoutSource.h"

namespace {
FlyoutSource::Maker& maker() {
    static FlyoutSource::Maker m;
    return m;
}
} // namespace

FlyoutSource::~FlyoutSource() = default;

FlyoutSource* FlyoutSource::load() {
    return maker().get ? maker().get() : nullptr;
}

FlyoutSource* FlyoutSource::loaded() {
    return maker().find ? maker().find() : nullptr;
}

void FlyoutSource::unload() {
    if (maker().unload)
        maker().unload();
}

void FlyoutSource::setMaker(Maker m) {
    maker() = std::move(m);
}
