// Fuzz target: arbitrary bytes as a compliance request file, read as the agent reads the request
// folder. The reader either reads a request, refuses it (false) or throws one of the numeral
// reader's errors; a request it reads is written again and must read back as the same request.
#include "agent/ui/compliance/ClientComplianceFiles.h"
#include "foundation/core/textview/StdTextViews.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const FileLocation& Scratch() {
    static const FileLocation location = [] {
        char name[] = "/tmp/compliance-request-XXXXXX";
        const int file = ::mkstemp(name);
        Check(file != -1);
        ::close(file);
        return FileLocation(StdToUTF8Ref(name));
    }();
    return location;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(Scratch().LibPath().begin());
    const int file = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    Check(file != -1);
    Check(::write(file, data, size) == static_cast<ssize_t>(size) || size == 0);
    ::close(file);
    ClientComplianceRequest request;
    bool read = false;
    try {
        read = ReadRequestFile(request, Scratch());
    } catch (const ClientComplianceUnsafeFile&) {
        Check(size > cMaximumRequestFileBytes);
        return 0;
    } catch (const DebuggableException&) {
        return 0; // a "RequestFlags" text that is no number
    }
    if (!read) return 0;
    ClientComplianceRequest again;
    Check(ReadRequestText(again, WriteRequestText(request)));
    Check(again.type == request.type && again.siteURL == request.siteURL &&
          again.document == request.document && again.flags == request.flags);
    return 0;
}
