// "createfile until": the lines after the command, with relevance substituted, become the file
// "__createfile" in the action's folder, in the action's file encoding, up to the terminator word
// given on the command line. Each line goes to the file as it is made: in UTF-8 the substituted
// text is written piece by piece as the substitution makes it, so a line of any size is never
// held in copies of its own.
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/commands/ActionFileWriter.h"
#include "agent/actions/script/commands/SubstitutedLine.h"

#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/io/fileio/FileRetry.h"

#include <optional>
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
    std::optional<ActionFileWriter> file;
    try {
        ForceNonexistenceWithRetry(target, context.GetFileRetryLog());
        file.emplace(target);
    } catch (...) {
        LogEchoFailure("Can't remove old '__createfile'", commandArgument);
        return false;
    }
    std::string_view rest(remainingScript);
    // A failure closes the file with the lines written before the failing one.
    const auto fail = [&](const std::string& reason) {
        remainingScript = std::string(rest);
        try {
            file->Close();
        } catch (...) {
            // The command fails for its own reason.
        }
        LogEchoFailure(reason, commandArgument);
        return false;
    };
    const bool utf8 = FileEncodingIsUTF8();
    std::string line;
    bool starting = true;
    while (true) {
        const std::size_t lineStart =
            static_cast<std::size_t>(rest.data() - remainingScript.data());
        if (!GetLine(rest, line)) return fail("Unable to create file");
        ++extraLines;
        // The terminator holds no line break, so it starts inside the line it is on.
        const bool last = found < lineStart + line.size();
        if (last) line.resize(found - lineStart);
        const std::uint64_t lineOffset = file->Size();
        // A UTF-8 line that is not the last is written as the substitution makes it; the last
        // one is kept for the success line (made in an unnamed file and read back mapped), and
        // another encoding converts the line whole.
        const bool streamed = utf8 && !last;
        std::string substituted;
        SubstitutedLine scratch;
        std::string_view text;
        FileText encoded;
        if (streamed) {
            EncodeFileText({}, false, starting, true, encoded);
            file->Write(encoded.pieces[0]);
        }
        appendSubstituting = true;
        bool substitutedWell;
        if (streamed)
            substitutedWell = RelevanceSubstitution::SubstituteStrings(
                line, [&](std::string_view piece) { file->Write(piece); },
                context.GetInspectorContext(), context.GetSetupTimerFunction(),
                context.GetUpdateProcessTableFlagFunction());
        else if (last)
            substitutedWell = SubstituteLine(line, scratch, substituted, text);
        else
            substitutedWell = RelevanceSubstitution::SubstituteStrings(
                line, substituted, context.GetInspectorContext(), context.GetSetupTimerFunction(),
                context.GetUpdateProcessTableFlagFunction());
        if (!streamed && !last) text = substituted;
        appendSubstituting = false;
        if (!substitutedWell) {
            // Nothing of the failing line stays in the file.
            file->TruncateTo(lineOffset);
            return fail("Substitution failed while writing file");
        }
        if (streamed) {
            file->Write("\n");
        } else {
            if (!EncodeFileText(text, !last, starting, true, encoded))
                return fail("Transcoding error to " +
                            std::string(reinterpret_cast<const char*>(fileEncoding.Name().begin()),
                                        fileEncoding.Name().Size()) +
                            " while writing file");
            for (const std::string_view piece : encoded.pieces)
                file->Write(piece);
        }
        starting = false;
        if (!last) continue;
        try {
            file->Close();
        } catch (...) {
            remainingScript = std::string(rest);
            LogEchoFailure("Unable to create file", commandArgument);
            return false;
        }
        LogEchoSuccess(text);
        remainingScript = std::string(rest);
        return true;
    }
}
