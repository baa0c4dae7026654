#include "windows/common/Guarded.h"

#include "data/DbError.h"
#include "windows/common/MsgBox.h"

#include <QString>

namespace handlers {

void reportCurrentError() noexcept {
    try {
        try {
            throw;
        } catch (const data::DbError& e) {
            MsgBox(e.description());
        } catch (const std::exception& e) {
            MsgBox(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            MsgBox(QStringLiteral("Unexpected error."));
        }
    } catch (...) {
        // The box itself failed (no memory): nothing better can be shown from here.
    }
}

} // namespace handlers
