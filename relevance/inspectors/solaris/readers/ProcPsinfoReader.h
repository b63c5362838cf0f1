// ProcPsinfoReader: the status record of a process (parent, users, command name, argument count
// and text), with the reason a read failed.
#pragma once

#include "foundation/io/system/UnixProcFileSystem.h"

using psinfo = UnixPlatform::psinfo;

class ProcPsinfoReader {
public:
    enum Status { Ok = 0, OperationNotPermitted = 1, ReadError = 2, NoSuchProcess = 3 };

    // Writes `out` only on Ok. A negative or too large id is NoSuchProcess; a short or
    // malformed record ReadError.
    static Status read(long pid, psinfo& out);
};
