#pragma once
// Internal to the database layer: the Firebird master interface and the status wrapper whose
// errors become DbError. Code outside platform/db never needs this header.

#include "platform/db/dberror.h"

#include <firebird/Interface.h>

namespace vb::db::fb {

Firebird::IMaster *master();
Firebird::IUtil *util();
// The provider that opens local files in-process and remote ones over TCP alike.
Firebird::IProvider *provider();

// Converts the errors of a failed call into a DbError.
[[noreturn]] void raise(Firebird::IStatus *status);

// A status for one call sequence: wrap each API call as check(api->call(st(), ...)) or call
// st() and then done().
class Status {
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator()() { return &wrapper_; }
    Firebird::CheckStatusWrapper *get() { return &wrapper_; }

private:
    Firebird::IStatus *status_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Turns Firebird's FbException (thrown by the ThrowStatusWrapper flavour) and the state of a
// CheckStatusWrapper into DbError.
void check(Firebird::CheckStatusWrapper *st);

} // namespace vb::db::fb
