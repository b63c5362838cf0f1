// Fuzz target: arbitrary bytes as an action's "post-action-shutdown" line. Reading it raises
// nothing; it gives no command, a restart (28) or a shutdown (29), and a delay only with one of
// those, never above the cap.
#include "agent/actions/manager/RestartLine.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    ActionShellParser::CommandType type = 0;
    std::uint32_t delay = 0;
    bool hasDelay = false;
    GetRestartTypeAndDelay(line, type, delay, hasDelay);
    Fuzz::Require(type == 0 || type == 28 || type == 29);
    Fuzz::Require(!hasDelay || type != 0);
    Fuzz::Require(delay <= cMaximumRestartDelaySeconds);
    return 0;
}
