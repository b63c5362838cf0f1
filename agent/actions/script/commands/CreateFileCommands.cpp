// "createfile until": the lines after the command, with relevance substituted, become the file
// "__createfile" in the action's folder, in the action's file encoding, up to the terminator word
// given on the command line.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/FileRetry.h"

#include <string>

bool ActionShellCommand::CreateFileCommand(std::string& remainingScript,
                                           unsigned short& extraLines) {
    const std::string terminator(ArgParser().GetFirstArg(commandArgument, true));
    if (terminator.empty()) {
        LogEchoFailure("Missing delimiter in command", commandArgument);
        return false;
    }
    const std::size_t found = remainingScript.find(terminator);
    if (found == std::string::npos) {
        LogEchoFailure("Missing delimiter in script", commandArgument);
        return false;
    }
    const FileLocation target(UnixPlatform::FileLocation(actionFolder, cRESERVED_CREATE_FILENAME));
    try {
        ForceNonexistenceWithRetry(target, context.GetFileRetryLog());
        AppendBytesToFile(target, std::string());
    } catch (...) {
        LogEchoFailure("Can't remove old '__createfile'", commandArgument);
        return false;
    }
    std::string_view rest(remainingScript);
    std::string bytes;
    std::string line;
    bool starting = true;
    while (true) {
        const std::size_t lineStart =
            static_cast<std::size_t>(rest.data() - remainingScript.data());
        if (!GetLine(rest, line)) {
            remainingScript = std::string(rest);
            LogEchoFailure("Unable to create file", commandArgument);
            return false;
        }
        ++extraLines;
        // The terminator holds no line break, so it starts inside the line it is on.
        const bool last = found < lineStart + line.size();
        if (last) line.resize(found - lineStart);
        std::string substituted;
        appendSubstituting = true;
        const bool substitutedWell = RelevanceSubstitution::SubstituteStrings(
            line, substituted, context.GetInspectorContext(), context.GetSetupTimerFunction(),
            context.GetUpdateProcessTableFlagFunction());
        appendSubstituting = false;
        if (!substitutedWell) {
            remainingScript = std::string(rest);
            LogEchoFailure("Substitution failed while writing file", commandArgument);
            return false;
        }
        std::string encoded;
        if (!EncodeFileText(last ? substituted : substituted + "\n", starting, true, encoded)) {
            remainingScript = std::string(rest);
            LogEchoFailure(
                "Transcoding error to " +
                    std::string(reinterpret_cast<const char*>(fileEncoding.Name().begin()),
                                fileEncoding.Name().Size()) +
                    " while writing file",
                commandArgument);
            return false;
        }
        starting = false;
        bytes += encoded;
        if (!last) continue;
        try {
            AppendBytesToFile(target, bytes);
        } catch (...) {
            remainingScript = std::string(rest);
            LogEchoFailure("Unable to create file", commandArgument);
            return false;
        }
        LogEchoSuccess(substituted);
        remainingScript = std::string(rest);
        return true;
    }
}
