// Fuzz target: arbitrary bytes as a compliance request file, read as the agent reads the request
// folder. The reader either reads a request, refuses it (false) or throws one of the numeral
// reader's errors; a request it reads is written again and must read back as the same request.
#include "agent/ui/compliance/ClientComplianceFiles.h"
#include "foundation/core/textview/StdTextViews.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The file each input is written to, in a folder of the run's own that is removed at exit.
const FileLocation& Scratch() {
    static const Fuzz::ScratchFolder folder("compliance-request");
    static const FileLocation location(StdToUTF8Ref(folder.file));
    return location;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(Scratch().LibPath().begin());
    const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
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
