#include "windows/common/WipeText.h"

#include <QLineEdit>
#include <QString>
#include <cstring>

void wipeText(QLineEdit* box) {
    QString held = box->text(); // the box's own buffer, shared
    // setText drops the undo steps; an empty box asks for nothing.
    box->setText(QString());
    if (held.isDetached() && held.capacity() > 0) {
        // Ours alone now: data() does not copy it. The whole capacity: a cleared box kept its text there.
        volatile char16_t* at = reinterpret_cast<char16_t*>(held.data());
        for (qsizetype i = 0, n = held.capacity(); i < n; ++i)
            at[i] = 0;
    }
}
