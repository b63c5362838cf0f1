// ProcPsinfoReader: the status record of a process (parent, users, command name, argument count
// and text), with the reason a read failed. Also the failure family that the argument and
// environment readers share, each with classes of its own, and the mapping of read statuses to it.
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

// The failures of a reader of process data; `Reader` makes the classes its own. They carry no
// data.
template <class Reader>
struct ProcessReaderErrors {
    struct Error {
        virtual ~Error() = default;
    };
    struct TooLarge : Error {};
    struct NoSuchProcess : Error {};
    struct ReadError : Error {};
    struct OperationNotPermitted : Error {};

    // Throws the failure of a status record read; nothing for Ok.
    static void ThrowFor(ProcPsinfoReader::Status status) {
        switch (status) {
        case ProcPsinfoReader::Ok:
            return;
        case ProcPsinfoReader::OperationNotPermitted:
            throw OperationNotPermitted();
        case ProcPsinfoReader::ReadError:
            throw ReadError();
        case ProcPsinfoReader::NoSuchProcess:
            throw NoSuchProcess();
        }
    }
    // Throws the failure of reading the strings of a process file, or TooLarge when they were
    // cut at their limit.
    static void ThrowFor(const UnixPlatform::ProcessStrings& read) {
        switch (read.status) {
        case UnixPlatform::ProcessFileStatus::ok:
            break;
        case UnixPlatform::ProcessFileStatus::notPermitted:
            throw OperationNotPermitted();
        case UnixPlatform::ProcessFileStatus::noSuchProcess:
            throw NoSuchProcess();
        case UnixPlatform::ProcessFileStatus::readError:
            throw ReadError();
        }
        if (read.truncated) throw TooLarge();
    }
};
