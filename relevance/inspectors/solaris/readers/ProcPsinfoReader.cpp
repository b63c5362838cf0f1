// The status record through the platform's process file reader, its failures as statuses.
#include "relevance/inspectors/solaris/readers/ProcPsinfoReader.h"

#include <cstdint>

ProcPsinfoReader::Status ProcPsinfoReader::read(long pid, psinfo& out) {
    if (pid < 0 || pid > INT32_MAX) return NoSuchProcess;
    switch (UnixPlatform::ReadProcessInfo(static_cast<std::uint32_t>(pid), out)) {
    case UnixPlatform::ProcessFileStatus::ok:
        return Ok;
    case UnixPlatform::ProcessFileStatus::notPermitted:
        return OperationNotPermitted;
    case UnixPlatform::ProcessFileStatus::readError:
        return ReadError;
    case UnixPlatform::ProcessFileStatus::noSuchProcess:
        break;
    }
    return NoSuchProcess;
}
