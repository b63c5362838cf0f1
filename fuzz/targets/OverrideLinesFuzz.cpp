// Fuzz target: arbitrary bytes as a line of an override block, read for "run" and "wait", and as
// the line that may end the block. Every answer is one of the tables' values, the texts come from
// the line itself (or are the unclosed quote's "'"), and nothing past the line is read (the
// sanitizers see to that: the line is handed over as a view of exactly the input's bytes).
#include "agent/actions/process/Overrides.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool NamedKeywordValue(Overrides::KeywordEnum keyword, Overrides::ValueEnum value) {
    using namespace Overrides;
    if (value == invalidValue) return true;
    switch (keyword) {
    case completion:
        return value <= completionJob;
    case priority:
        return value == priorityNormal || value == priorityLow;
    case hidden:
        return value == hiddenFalse || value == hiddenTrue;
    case detached:
        return value == detachedFalse || value == detachedTrue;
    case runas:
        return value >= runasAgent && value <= runasLocalUser;
    case user:
        return value >= userNoValue && value <= userUnclosedQuote;
    case targetuser:
        return value >= targetUserNoValue && value <= targetUserUnclosedQuote;
    case password:
        return (value >= passwordRequired && value <= passwordSystem) || value == passwordQuoted;
    case asadmin:
        return value >= asadminTrue && value <= asadminEmpty;
    case timeoutSeconds:
        return value == timeoutNoValue || value == timeoutValid;
    case disposition:
        return value == dispositionAbandon || value == dispositionTerminate;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    for (std::uint32_t type : {Overrides::cRunCommandType, Overrides::cWaitCommandType}) {
        Overrides::KeywordEnum keyword = Overrides::completion;
        Overrides::ValueEnum value = Overrides::completionNone;
        std::string text;
        std::uint32_t number = 0;
        Overrides::Lookup(type, line, keyword, value, text, number);
        if (keyword == Overrides::noKeyword) {
            Fuzz::Require(value == Overrides::invalidValue);
            continue;
        }
        Fuzz::Require(NamedKeywordValue(keyword, value));
        Fuzz::Require(text.size() <= size);
        // A password's doubled quotes shrink; any other text is a piece of the line.
        if (keyword != Overrides::password && text != "'")
            Fuzz::Require(line.find(text) != std::string_view::npos);
        if (keyword == Overrides::timeoutSeconds && value != Overrides::timeoutValid)
            Fuzz::Require(number == 0);
    }
    for (std::string_view keyword : {"run", "wait", ""})
        Overrides::EndOverrideBlock(line, keyword);
    Overrides::ValueEnum disposition = Overrides::completionNone;
    Overrides::GetDispositionValue(line, disposition);
    Fuzz::Require(disposition == Overrides::dispositionAbandon ||
                  disposition == Overrides::dispositionTerminate ||
                  disposition == Overrides::invalidValue);
    return 0;
}
