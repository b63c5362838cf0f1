// Fuzz target: arbitrary bytes as the argument text of an action command and as a command line:
// the argument splitter in plain and raw mode (every argument a piece of the text), the argument
// vector with its first argument (every string freed, none longer than the line), and the brace
// check, which raises nothing but its own syntax error.
#include "agent/actions/script/ActionShellParser.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/actions/script/ArgParser.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool Copy(UStringRef<UTF8> text, std::string& out, const char*) {
    out.assign(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
    return true;
}

void Split(std::string_view text, bool raw) {
    ArgParser parser;
    std::size_t count = 0;
    for (std::string_view argument = parser.GetFirstArg(text, raw); !argument.empty();
         argument = parser.GetNextArg(raw)) {
        Fuzz::Require(argument.data() >= text.data() &&
                      argument.data() + argument.size() <= text.data() + text.size());
        Fuzz::Require(++count <= text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Split(text, false);
    Split(text, true);

    RelevanceSubstitution::SetTranscodeFunctions(&Copy, &Copy, nullptr);
    const ArgumentVector argv(RelevanceSubstitution::ConvertToArgv(text));
    if (argv.Get() != nullptr) {
        std::size_t count = 0;
        for (char** argument = argv.Get(); *argument != nullptr; ++argument)
            Fuzz::Require(std::strlen(*argument) <= size && ++count <= size);
        Fuzz::Require(count > 0);
    }
    std::string first;
    RelevanceSubstitution::GetFirstArgument(first, text);
    Fuzz::Require(first.size() <= size);

    ActionShellParser parser;
    parser.commandArgument.assign(text);
    try {
        if (parser.ContainsRelevance()) Fuzz::Require(text.find('{') != std::string_view::npos);
    } catch (const RelevanceSubstitutionSyntaxError&) {
    }
    return 0;
}
