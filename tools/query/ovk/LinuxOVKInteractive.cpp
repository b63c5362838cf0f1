// LinuxOVK::Evaluate(context): the interactive driver. Each line typed on standard input is one
// question; the prompt "Q: " goes to the output through the questioner, the answers follow. The
// process table is refreshed for a question only when the question reads it.
#include "agent/eval/context/EvalContext.h"
#include "agent/main/ProcessTable.h"
#include "foundation/io/readers/FileLineReader.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "tools/query/ovk/InvalidCharacterErrors.h"
#include "tools/query/ovk/LineInput.h"
#include "tools/query/ovk/LinuxOVK.h"
#include "tools/query/ovk/OVKRun.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

const char sPrompt[] = "Q: ";

UStringRef<IANANamedTextEncoding> LocalText(const std::string& line) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    return UStringRef<IANANamedTextEncoding>(GetLocalEncoding(), bytes, bytes + line.size());
}

// The next line typed, or nothing at the end of standard input or when it cannot be read (which
// is reported).
std::optional<std::string> NextLine(bool& readable) {
    try {
        bool eof = false;
        std::string line = GetLineInput(sPrompt, eof);
        if (!eof) return line;
    } catch (const LineTooLong& failure) {
        std::fprintf(stderr, "standard input: a line is longer than %zu bytes\n", failure.Limit());
        readable = false;
    } catch (const LineInputError& failure) {
        std::fprintf(stderr, "standard input: %s\n", std::strerror(failure.Code()));
        readable = false;
    }
    CloseLineInput();
    return std::nullopt;
}

} // namespace

bool LinuxOVK::Evaluate(EvalContext* context) {
    OVKRun run(outputFile, context);
    run.SwitchOnCatalogue();
    // The user's typing is already on the terminal.
    run.asker.SetEcho(false);
    run.Bind(true, showTypes);
    RefreshUsageStatistics();
    run.questioner.Start(0);
    if (InitLineInput()) run.output.SetPromptPrefix(sPrompt);

    const CharacterSet local(GetLocalEncodingName(), CharacterSet::Stop, true);
    const CharacterSet zqv(GetZQVEncodingName(), CharacterSet::Stop, true);
    bool readable = true;
    while (!run.output.Failed()) {
        // Ends the previous question, so that its answers are written now, and opens the next.
        run.questioner.Receive(ConstData(sPrompt));
        // Whoever typed the question may be a program waiting for the answers before it writes
        // the next one.
        run.output.Flush();
        const std::optional<std::string> line = NextLine(readable);
        if (!line) break;
        AutoUString<IANANamedTextEncoding> converted;
        CharacterSetResult result;
        try {
            result = local.Convert(LocalText(*line), zqv, converted);
        } catch (const CharacterSetResult& failure) {
            result = failure;
        }
        // A fresh table for this question, read only if the question asks for it.
        ProcessTable::TheProcessTable().RequestRefresh();
        // The time of the question excludes the wait for its text.
        run.asker.ResetTimer();
        if (result.IsFailure()) {
            SendInvalidCharacterError(run.output, result);
            // Drops the question the prompt opened.
            run.questioner.Start(0);
            continue;
        }
        run.FeedLine(ConstData(converted.Ref().begin(), converted.Ref().end()));
    }
    const bool written = run.Close();
    return readable && written;
}
