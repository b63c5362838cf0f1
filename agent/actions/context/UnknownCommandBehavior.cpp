// UnknownCommandBehavior: the three behaviours and the prefix test.
#include "agent/actions/context/UnknownCommandBehavior.h"

#include "foundation/core/bytes/ConstData.h"

#include <utility>

UnknownCommandBehavior UnknownCommandBehavior::IgnoreUnknownCommands() {
    return UnknownCommandBehavior(std::nullopt);
}

UnknownCommandBehavior UnknownCommandBehavior::ThrowOnUnknownCommands() {
    return UnknownCommandBehavior(std::set<std::string>());
}

UnknownCommandBehavior
UnknownCommandBehavior::IgnoreCommands(const std::set<std::string>& prefixes) {
    return UnknownCommandBehavior(prefixes);
}

bool UnknownCommandBehavior::CommandCanBeIgnored(std::string_view line) const {
    if (!prefixes) return true;
    const ConstData trimmed = TrimLeadingAsciiWhitespace(ConstData(line));
    const std::string_view text(reinterpret_cast<const char*>(trimmed.begin()), trimmed.Size());
    for (const std::string& prefix : *prefixes)
        if (text.starts_with(prefix)) return true;
    return false;
}
