// "appendfile", which builds a text file line by line in the action's folder in the action's
// file encoding; the flow commands "pause while", "continue if" and "exit"; and the site and
// client commands that hand their work to the evaluation context.
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/script/commands/ActionFileWriter.h"
#include "agent/actions/script/commands/SubstitutedLine.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "files/storage/ActionFolderModes.h"

#include "files/storage/ReservedNames.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixPathWalk.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

constexpr ActionShellParser::CommandType cCommentType = 26;

std::string_view BytesText(ConstData bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

std::string Trimmed(const std::string& text) {
    return std::string(BytesText(TrimAsciiWhitespace(ConstData(text))));
}

bool IsWord(const std::string& text, const char* word) {
    return Ascii::EqualIgnoringCase(ConstData(text), ConstData(std::string_view(word)));
}

bool EncodingIs(const IANANamedTextEncoding& encoding, const char* a, const char* b) {
    return Ascii::EqualIgnoringCase(encoding.Name(), ConstData(std::string_view(a))) ||
           Ascii::EqualIgnoringCase(encoding.Name(), ConstData(std::string_view(b)));
}

bool AppendFileExists(const FileLocation& location) {
    if (location.IsEmpty()) return false;
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

} // namespace

bool ActionShellCommand::FileEncodingIsUTF8() const {
    return EncodingIs(fileEncoding, "utf-8", "utf8");
}

bool ActionShellCommand::EncodeFileText(std::string_view text, bool lineFeed, bool starting,
                                        bool substitute, FileText& encoded) const {
    encoded = FileText();
    if (FileEncodingIsUTF8()) {
        if (!suppressBom && writeUtf8Bom && starting) encoded.pieces[0] = "\xEF\xBB\xBF";
        encoded.pieces[1] = text;
        if (lineFeed) encoded.pieces[2] = "\n";
        return true;
    }
    try {
        const std::string line = lineFeed ? std::string(text) + "\n" : std::string(text);
        const auto converted = Transcoder<IANANamedTextEncoding, UTF8>(fileEncoding)(
            StdToUTF8Ref(line), substitute ? CharacterSet::Substitute : CharacterSet::Stop);
        encoded.converted.assign(reinterpret_cast<const char*>(converted.Ref().begin()),
                                 converted.Ref().SizeInUnits());
    } catch (const ICUResult&) {
        return false;
    }
    std::size_t mark = 0;
    if (EncodingIs(fileEncoding, "utf-16", "utf16")) mark = 2;
    if (EncodingIs(fileEncoding, "utf-32", "utf32")) mark = 4;
    if (mark != 0 && (suppressBom || !starting))
        encoded.converted.erase(0, std::min(mark, encoded.converted.size()));
    encoded.pieces[1] = encoded.converted;
    return true;
}

bool ActionShellCommand::RemoveAppendfile() {
    appendFileLocation =
        FileLocation(UnixPlatform::FileLocation(actionFolder, cRESERVED_APPEND_FILENAME));
    try {
        ForceNonexistenceWithRetry(appendFileLocation, context.GetFileRetryLog());
    } catch (...) {
        LogEchoFailure("Can't remove old '__appendfile'", commandArgument);
        return false;
    }
    LogEchoSuccess(commandArgument);
    return true;
}

bool ActionShellCommand::SubstituteLine(std::string_view line, SubstitutedLine& scratch,
                                        std::string& held, std::string_view& text) {
    const auto substitute = [&](const RelevanceSubstitution::TextSink& sink) {
        return RelevanceSubstitution::SubstituteStrings(
            line, sink, context.GetInspectorContext(), context.GetSetupTimerFunction(),
            context.GetUpdateProcessTableFlagFunction());
    };
    if (scratch.Open(actionFolder)) {
        if (!substitute([&](std::string_view piece) { scratch.Write(piece); })) return false;
        if (scratch.Finish()) {
            text = scratch.Text();
            return true;
        }
    }
    // No unnamed file, or it could not be written or mapped: the text is made again in memory.
    held.clear();
    if (!substitute([&](std::string_view piece) { held.append(piece); })) return false;
    text = held;
    return true;
}

bool ActionShellCommand::AppendfileCommand() {
    SubstitutedLine scratch;
    std::string held;
    std::string_view substituted;
    appendSubstituting = true;
    const bool substitutedWell = SubstituteLine(commandArgument, scratch, held, substituted);
    appendSubstituting = false;
    if (!substitutedWell) {
        LogEchoSubstitutionFailure(commandArgument);
        return false;
    }
    if (appendFileCreated) {
        if (!AppendFileExists(appendFileLocation)) appendFileCreated = false;
    } else if (!RemoveAppendfile()) {
        return false;
    }
    if (appendFileLocation.IsEmpty())
        appendFileLocation =
            FileLocation(UnixPlatform::FileLocation(actionFolder, cRESERVED_APPEND_FILENAME));
    FileText encoded;
    if (!EncodeFileText(substituted, true, !appendFileCreated, false, encoded)) {
        LogEchoFailure("Transcoding error to " + std::string(BytesText(fileEncoding.Name())) +
                           " while writing file",
                       commandArgument);
        return false;
    }
    try {
        // Each append closes the file, so that what uses it sees every line so far.
        ActionFileWriter file(appendFileLocation);
        for (const std::string_view piece : encoded.pieces)
            file.Write(piece);
        file.Close();
    } catch (...) {
        LogEchoFailure("Failed writing to file", commandArgument);
        return false;
    }
    if (!appendFileCreated) {
        LogEchoSuccess("file created", substituted);
        appendFileCreated = true;
    }
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::PauseCommand(bool& reexecute) {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    const std::string result = Trimmed(substituted);
    if (IsWord(result, "true")) {
        reexecute = true;
        LogEchoPaused(result);
        return true;
    }
    if (IsWord(result, "false")) {
        reexecute = false;
        LogEchoNotPaused(result);
        return true;
    }
    return false;
}

bool ActionShellCommand::ContinueIfCommand() {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    if (IsWord(Trimmed(substituted), "true")) {
        LogEchoSuccess("evaluated true", commandArgument);
        return true;
    }
    LogEchoSuccess("evaluated false", commandArgument);
    return false;
}

bool ActionShellCommand::ExitCommand(std::string& remainingScript) {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    const std::string result = Trimmed(substituted);
    try {
        waitExitCode = ReadAsciiSignedDecimalNumeral(ConstData(result));
    } catch (const DebuggableException&) {
        LogEchoFailure("Exit code is not a number", commandArgument);
        return false;
    }
    waitExitCodeValid = true;
    LogEchoSuccess(result, commandArgument);
    ActionShellParser rest;
    while (rest.GetCommand(remainingScript)) {
        if (rest.commandType != cCommentType) return false;
    }
    return true;
}

bool ActionShellCommand::SubscribeCommand() {
    return context.SubscribeCommand(commandArgument, adviceIndex, originId, commandType,
                                    loggingState);
}

bool ActionShellCommand::UnsubscribeCommand() {
    return context.UnsubscribeCommand(commandArgument, adviceIndex, commandType, loggingState);
}

bool ActionShellCommand::ReEvaluateCommand() {
    if (!context.ReevaluateCommand()) {
        LogEchoFailure("Site not found", commandArgument);
        return false;
    }
    LogEchoSuccess(commandArgument);
    return true;
}

bool ActionShellCommand::EnableGatherCommand() {
    context.SetGatherManualOnly(false);
    context.SetGatherAllPending(true);
    LogEchoSuccess(commandArgument);
    return true;
}

bool ActionShellCommand::RelaySelectCommand() {
    context.ForceRelaySelectCommand();
    LogEchoSuccess(commandArgument);
    return true;
}

bool ActionShellCommand::ClientRefreshCertificate() {
    std::string error;
    if (!context.ClientRefreshCertificate(error)) {
        LogEchoFailure(error, commandArgument);
        return false;
    }
    LogEchoSuccess(commandArgument);
    return true;
}
