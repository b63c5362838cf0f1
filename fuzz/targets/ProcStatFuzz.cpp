// Fuzz target: arbitrary bytes as a process's stat line and as its status file. Parsing never
// fails otherwise than by answering false; a parsed command name lies inside the line.
#include "foundation/io/system/UnixProcFileSystem.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UnixPlatform::ProcessStatusRecord record;
    if (UnixPlatform::ParseProcessStat(text, record))
        Fuzz::Require(record.name.size() < size &&
                      text.find(record.name) != std::string_view::npos);
    UnixPlatform::ProcessStatusRecord users;
    if (UnixPlatform::ParseProcessStatus(text, users))
        Fuzz::Require(users.user >= 0 && users.effectiveUser >= 0);
    return 0;
}
