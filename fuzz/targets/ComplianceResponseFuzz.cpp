// Fuzz target: arbitrary bytes as a compliance response file, read as a requester reads it. The
// reader gives a response or throws a response error or a numeral error; a response it gives is
// written again and must read back the same, items in order.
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
    static const Fuzz::ScratchFolder folder("compliance-response");
    static const FileLocation location(StdToUTF8Ref(folder.file));
    return location;
}

bool Same(const ClientComplianceResponse& a, const ClientComplianceResponse& b) {
    if (a.type != b.type || a.items.size() != b.items.size()) return false;
    if (a.type == ClientComplianceType::Progress &&
        (a.progressError != b.progressError || a.progressPercent != b.progressPercent ||
         a.progressState != b.progressState))
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        const ClientComplianceResponseItem& x = a.items[i];
        const ClientComplianceResponseItem& y = b.items[i];
        if (x.designator != y.designator || x.result != y.result || x.resultType != y.resultType ||
            x.evaluationTime != y.evaluationTime || x.description != y.description ||
            x.comment != y.comment)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(Scratch().LibPath().begin());
    const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    Check(file != -1);
    Check(::write(file, data, size) == static_cast<ssize_t>(size) || size == 0);
    ::close(file);
    ClientComplianceResponse response;
    try {
        response = ReadResponseFile(Scratch());
    } catch (const DebuggableException&) {
        return 0;
    }
    Check(Same(ReadResponseText(WriteResponseText(response)), response));
    return 0;
}
