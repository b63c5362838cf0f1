// Configuration commands: subscribing to and unsubscribing from custom sites, asking the agent to
// refresh, command-only logging, restarting the agent, the encoding of the files that actions
// write, and the plug-in store, which this platform does not carry.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/actions/context/ClientContextServices.h"
#include "agent/actions/process/ChildExecErrorReporter.h"
#include "agent/actions/process/UnixProcess.h"
#include "agent/settings/process/ExecutableLocation.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <string>

namespace {

constexpr std::string_view cCustomSites = "CustomSites";

std::string NameOf(const IANANamedTextEncoding& encoding) {
    const ConstData name = encoding.Name();
    return std::string(reinterpret_cast<const char*>(name.begin()), name.Size());
}

bool SameWithoutCase(std::string_view text, std::string_view word) {
    return Ascii::EqualIgnoringCase(ConstData(text), ConstData(word));
}

// True when ICU opens a converter for `name`.
bool KnownEncoding(const std::string& name) {
    if (name.size() > 48) return false;
    try {
        CharacterSet check(name, CharacterSet::Stop, false);
        return true;
    } catch (const ICUResult&) {
        return false;
    }
}

std::string RestartSuffix(std::int32_t code) {
    switch (code) {
    case -4:
        return " (Cannot restart client)";
    case -3:
        return " (Cannot start client)";
    case -2:
        return " (Cannot stop client)";
    case -1:
        return " (No client process found)";
    default:
        return " (Unknown failure)";
    }
}

} // namespace

bool ActionShellCommand::ReadCustomSiteDate(ArgParser& arguments, const std::string& substituted,
                                            Instant& date) {
    if (arguments.GetNextArg() != "on") {
        LogEchoFailure("Missing 'on' keyword", substituted);
        return false;
    }
    const std::string dateText(arguments.GetNextArg());
    if (dateText.empty()) {
        LogEchoFailure("Missing effective date", substituted);
        return false;
    }
    date = Instant(TextToTime(StdToUTF8Ref(dateText)));
    return true;
}

bool ActionShellCommand::CustomSiteAddCommand() {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    ArgParser arguments;
    const std::string tag(arguments.GetFirstArg(substituted));
    if (tag.empty()) return false;
    if (arguments.GetNextArg() != "as") {
        LogEchoFailure("Missing 'as' keyword", substituted);
        return false;
    }
    if (!context.ValidSiteTag(tag)) {
        LogEchoFailure("Invalid sitetag", substituted);
        return false;
    }
    const std::string name(arguments.GetNextArg());
    if (name.empty()) {
        LogEchoFailure("Missing sitename", substituted);
        return false;
    }
    std::string exchangeName;
    if (!UTF8ToZqv(StdToUTF8Ref(name), exchangeName, "custom site subscribe")) return false;
    Instant date;
    if (!ReadCustomSiteDate(arguments, substituted, date)) return false;
    bool older = false;
    if (!AgentSettings().Set(cCustomSites, tag, exchangeName, date, older) && !older) {
        LogEchoFailure("Error writing custom site designator to registry", substituted);
        return false;
    }
    context.SetForceColumnUpdate();
    context.EvalResolveCustomSites();
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::CustomSiteDeleteCommand() {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    ArgParser arguments;
    const std::string tag(arguments.GetFirstArg(substituted));
    if (tag.empty()) return false;
    if (!context.ValidSiteTag(tag)) {
        LogEchoFailure("Invalid sitetag", substituted);
        return false;
    }
    Instant date;
    if (!ReadCustomSiteDate(arguments, substituted, date)) return false;
    bool older = false;
    if (!AgentSettings().Clear(cCustomSites, tag, date, older) && !older) {
        LogEchoFailure("Error writing custom site setting to registry", substituted);
        return false;
    }
    context.SetForceColumnUpdate();
    context.EvalResolveCustomSites();
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::NotifyClientCommand() {
    return context.NotifyClientCommand(commandArgument, adviceIndex, originId, commandType,
                                       loggingState);
}

bool ActionShellCommand::ActionLoggingChange(int state) {
    LogEcho(state == 1 ? "Command Only Action Logging." : "Normal Action Logging.",
            commandArgument);
    loggingState = state;
    return true;
}

bool ActionShellCommand::ClientRestartCommand(PortableThread*& thread) {
    ClearCommandWaitOutcome();
    const FileLocation program =
        clientRestartProgram.IsEmpty() ? ExecutableLocation() : clientRestartProgram;
    const auto path = program.LibPath();
    g_currentCmdLine = "\"" + std::string(path.begin()) + "\" -restart";
    return StartAgentWaitThread(thread, g_currentCmdLine, commandArgument);
}

bool ActionShellCommand::ClientRestartCommandCleanup() {
    if (g_workerErrorUnix != workerNoError) {
        LogEchoFailure(WorkerErrorMakeString(g_workerErrorUnix, g_workerErrorNoUnix),
                       g_currentCmdLine);
        return false;
    }
    waitExitCode = g_exitCode;
    waitExitCodeValid = g_exitCodeValid;
    if (!g_exitCodeValid) {
        LogEchoFailure("Unknown failure. Could not get exit code", g_currentCmdLine);
        return false;
    }
    LogEchoFailure("Exit Code=" + std::to_string(g_exitCode) + RestartSuffix(g_exitCode),
                   g_currentCmdLine);
    return false;
}

bool ActionShellCommand::ActionUsesFileEncodingCommand() {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    ArgParser arguments;
    const std::string name(arguments.GetFirstArg(substituted));
    if (name.empty()) {
        LogEchoFailure("No encoding name specified.", substituted);
        return false;
    }
    if (SameWithoutCase(name, "local")) {
        fileEncoding = GetLocalEncoding();
        writeUtf8Bom = false;
        suppressBom = false;
        LogEcho("Local encoding specified for writing file: " + NameOf(fileEncoding) + " - ",
                substituted);
        return true;
    }
    if (!KnownEncoding(name)) {
        LogEchoFailure("Invalid encoding name specified: " + name, substituted);
        return false;
    }
    const bool unicode = name.size() >= 3 && SameWithoutCase(name.substr(0, 3), "utf");
    const std::string option(arguments.GetNextArg());
    std::string how;
    if (unicode) {
        if (!option.empty() && !SameWithoutCase(option, "NoBOM")) {
            LogEchoFailure("Invalid BOM option specified for encoding: " + name, substituted);
            return false;
        }
        suppressBom = !option.empty();
        how = suppressBom ? " (without BOM) - " : " (with BOM) - ";
    } else {
        suppressBom = false;
        how = option.empty() ? " - " : " (BOM option ignored) - ";
    }
    fileEncoding = IANANamedTextEncoding(name);
    writeUtf8Bom = true;
    LogEcho("Encoding specified for writing file: " + name + how, substituted);
    return true;
}

bool ActionShellCommand::PluginStoreCommand() {
    LogEchoFailure("Command not supported on this platform", commandArgument);
    return false;
}
