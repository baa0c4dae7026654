// Lets a test meet file permissions as an ordinary user does. Root passes every permission check,
// so as root the thread's file-system identity becomes "nobody" for the scope (Linux setfsuid);
// for anyone else nothing changes.
#pragma once

#include <QtGlobal>
#include <sys/fsuid.h>
#include <unistd.h>

class UnprivilegedUser {
public:
    static constexpr uid_t Nobody = 65534;

    UnprivilegedUser() {
        if (geteuid() != 0) {
            ok_ = true;
            return;
        }
        setfsgid(Nobody);
        setfsuid(Nobody);
        switched_ = true;
        ok_ = setfsuid(uid_t(-1)) == int(Nobody); // an invalid id only reports the current one
    }
    ~UnprivilegedUser() {
        if (switched_) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    Q_DISABLE_COPY_MOVE(UnprivilegedUser)

    // False when permissions would not apply (root that could not switch).
    bool ok() const { return ok_; }

private:
    bool switched_ = false;
    bool ok_ = false;
};
