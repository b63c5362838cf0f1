// "appendfile", which builds a text file line by line in the action's folder in the action's
// file encoding; the flow commands "pause while", "continue if" and "exit"; and the site and
// client commands that hand their work to the evaluation context.
#include "agent/actions/script/ActionShellCommand.h"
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
#include <sys/stat.h>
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

void ActionShellCommand::AppendBytesToFile(const FileLocation& location, const std::string& bytes) {
    // Never through a link planted at the name, nor one on the way that another user could have
    // planted: the file is the action's own.
    // Nor waiting in the open for a reader of a named pipe put in its place: anything but a
    // regular file there is refused on the open descriptor.
    UnixPlatform::OwnedDescriptor file = UnixPlatform::OpenWalkedEntry(
        location, UnixPlatform::LastLink::Kept,
        O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY, cActionFileMode);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) throw FileIOError(location, errno);
    if (!S_ISREG(status.st_mode)) throw FileIOError(location, ENXIO);
    // Root or a "runas" user may run the file: writable by the agent alone, whatever was there.
    SetActionFileMode(file.Get(), location);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw FileIOError(location, errno);
        done += static_cast<std::size_t>(written);
    }
    if (::close(file.Release()) != 0) throw FileIOError(location, errno);
}

bool ActionShellCommand::EncodeFileText(const std::string& text, bool starting, bool substitute,
                                        std::string& encoded) const {
    if (EncodingIs(fileEncoding, "utf-8", "utf8")) {
        encoded.clear();
        if (!suppressBom && writeUtf8Bom && starting) encoded = "\xEF\xBB\xBF";
        encoded += text;
        return true;
    }
    try {
        const auto converted = Transcoder<IANANamedTextEncoding, UTF8>(fileEncoding)(
            StdToUTF8Ref(text), substitute ? CharacterSet::Substitute : CharacterSet::Stop);
        encoded.assign(reinterpret_cast<const char*>(converted.Ref().begin()),
                       converted.Ref().SizeInUnits());
    } catch (const ICUResult&) {
        return false;
    }
    std::size_t mark = 0;
    if (EncodingIs(fileEncoding, "utf-16", "utf16")) mark = 2;
    if (EncodingIs(fileEncoding, "utf-32", "utf32")) mark = 4;
    if (mark != 0 && (suppressBom || !starting)) encoded.erase(0, std::min(mark, encoded.size()));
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

bool ActionShellCommand::AppendfileCommand() {
    appendSubstituting = true;
    std::string substituted;
    const bool substitutedWell = SubstituteArgument(substituted);
    appendSubstituting = false;
    if (!substitutedWell) return false;
    if (appendFileCreated) {
        if (!AppendFileExists(appendFileLocation)) appendFileCreated = false;
    } else if (!RemoveAppendfile()) {
        return false;
    }
    if (appendFileLocation.IsEmpty())
        appendFileLocation =
            FileLocation(UnixPlatform::FileLocation(actionFolder, cRESERVED_APPEND_FILENAME));
    std::string encoded;
    if (!EncodeFileText(substituted + "\n", !appendFileCreated, false, encoded)) {
        LogEchoFailure("Transcoding error to " + std::string(BytesText(fileEncoding.Name())) +
                           " while writing file",
                       commandArgument);
        return false;
    }
    try {
        AppendBytesToFile(appendFileLocation, encoded);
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
