// The records windows' pictures live in a static library, so their resource is registered by hand.
#pragma once

#include <QtGlobal>

inline void initRecordsPictures() {
    Q_INIT_RESOURCE(records);
}
