// LinuxOVK::Evaluate(context): the interactive driver. Each line typed on standard input is one
// question; the prompt "Q: " goes to the output through the questioner, the answers follow.
#include "agent/eval/context/EvalContext.h"
#include "agent/main/ProcessTable.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "tools/query/ovk/InvalidCharacterErrors.h"
#include "tools/query/ovk/LineInput.h"
#include "tools/query/ovk/LinuxOVK.h"
#include "tools/query/ovk/OVKRun.h"

namespace {

const char sPrompt[] = "Q: ";

UStringRef<IANANamedTextEncoding> LocalText(const std::string& line) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    return UStringRef<IANANamedTextEncoding>(GetLocalEncoding(), bytes, bytes + line.size());
}

} // namespace

void LinuxOVK::Evaluate(EvalContext* context) {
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
    for (;;) {
        // Ends the previous question, so that its answers are written now, and opens the next.
        run.questioner.Receive(ConstData(sPrompt));
        bool eof = false;
        const std::string line = GetLineInput(sPrompt, eof);
        if (eof) {
            CloseLineInput();
            break;
        }
        AutoUString<IANANamedTextEncoding> converted;
        CharacterSetResult result;
        try {
            result = local.Convert(LocalText(line), zqv, converted);
        } catch (const CharacterSetResult& failure) {
            result = failure;
        }
        ProcessTable::TheProcessTable().BeginLoop();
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
}
