// Fuzz target: arbitrary bytes as an action's user-interface flags text. White space may stand
// before every digit and comma, so the text is read exactly when, its ASCII white space removed,
// it begins with "d,d,d" (each d 0 or 1); the flags are those digits, and a text without its first
// digit sets nothing.
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsFlag(char c) {
    return c == '0' || c == '1';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string compact;
    for (char c : text)
        if (!IsSpace(c)) compact += c;
    ActionData flags;
    const bool read = ParseActionUI(text, flags);
    const bool first = !compact.empty() && IsFlag(compact[0]);
    const bool whole = compact.size() >= 5 && first && compact[1] == ',' && IsFlag(compact[2]) &&
                       compact[3] == ',' && IsFlag(compact[4]);
    Fuzz::Require(read == whole);
    Fuzz::Require(flags.uiFlagsGiven == first);
    if (first) Fuzz::Require(flags.uiFlag1 == (compact[0] == '1'));
    if (whole)
        Fuzz::Require(flags.uiFlag2 == (compact[2] == '1') && flags.uiFlag3 == (compact[4] == '1'));
    if (!first) Fuzz::Require(!flags.uiFlag1 && !flags.uiFlag2 && !flags.uiFlag3);
    return 0;
}
