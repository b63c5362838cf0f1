// Fuzz target: arbitrary bytes as the text of the pending-restart list file. Reading it raises
// nothing and gives at most one name for every two tags (each name has a start and an end tag);
// the names it gives, written as a list again, read back the same.
#include "agent/actions/restarts/PendingRestarts.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = PendingRestartNamesOf(text);
    std::size_t tags = 0;
    for (const char c : text)
        if (c == '<') ++tags;
    Fuzz::Require(names.size() <= tags / 2);
    Fuzz::Require(PendingRestartNamesOf(PendingRestartListText(names)) == names);
    return 0;
}
