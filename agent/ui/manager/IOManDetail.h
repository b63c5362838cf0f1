// What the manager's source files share: the post-action command types the manager tests, the
// constraint values of a request shown or not, and the text form of the messages' fields.
#pragma once

#include "agent/ui/messages/ClientToUIMessages.h"
#include "foundation/core/textview/StdTextViews.h"

#include <cstdint>
#include <string>

namespace IOManDetail {

inline constexpr std::uint32_t cRestartCommand = 28;
inline constexpr std::uint32_t cShutdownCommand = 29;
inline constexpr std::uint8_t cConstraintShown = 217;
inline constexpr std::uint8_t cConstraintNotShown = 4;

inline UIText Text(const std::string& text) {
    return UIText(StdToUTF8Ref(text));
}

} // namespace IOManDetail
