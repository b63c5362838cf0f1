// "extract" unpacks a downloaded archive, "utility" marks a download as a utility, "parameter"
// adds an action parameter through the context, and "action parameter query" is only logged.
// Downloaded files lie in the site's download folder, "__Download" in the action's folder.
#include "agent/actions/script/ActionShellCommand.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/reports/archive/ArchiveWriter.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileOperations.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <string>

namespace {

constexpr std::string_view cDownloadFolderName = "__Download";

bool Exists(const FileLocation& location) {
    UnixPlatform::UnixFileInfo info;
    info.Set(location);
    return info.Exists();
}

// Makes the destination a folder to extract into, or says why it is none in `why`.
bool PrepareDestination(const FileLocation& destination, bool create, std::string& why) {
    try {
        // A destination given is made where missing; one that is there (through a trusted link
        // too) is taken as it is. Anything else there, or a link on the way that the file layer
        // refuses, makes the destination invalid.
        if (create)
            UnixPlatform::CreateDirectoryTree(destination);
        else
            UnixPlatform::OpenWalkedFolder(destination);
        return true;
    } catch (const FileIOError& error) {
        why = "ExtractCommand caught FileIOError: " + UTF8ToStd(error.uwhat());
    } catch (const DebuggableException& error) {
        why = "ExtractCommand caught DebuggableException: " + UTF8ToStd(error.uwhat());
    }
    return false;
}

} // namespace

bool ActionShellCommand::ExtractCommand() {
    std::string substituted;
    if (!SubstituteArgument(substituted)) return false;
    const std::string name(argParser.GetFirstArg(substituted));
    const std::string destinationArgument(argParser.GetNextArg());
    if (name.empty()) {
        LogEchoFailure("Missing source '" + ActionLocationPathForLogging(name) + "'", substituted);
        return false;
    }
    const FileLocation downloads = StoragePath::SiteDownloadLocation(actionFolder);
    const FileLocation archive(UnixPlatform::FileLocation(downloads, StdToUTF8Ref(name)));
    if (!Exists(archive)) {
        LogEchoFailure("Unable to extract file.  Named file not found in __Download folder",
                       substituted);
        return false;
    }
    const FileLocation destination =
        destinationArgument.empty() ? downloads : ActionLocation(destinationArgument);
    std::string why;
    if (!PrepareDestination(destination, !destinationArgument.empty(), why)) {
        context.DebugMessage(why);
        LogEchoFailure("Destination Directory invalid '" +
                           ActionLocationPathForLogging(destinationArgument) + "'",
                       substituted);
        return false;
    }
    try {
        ReadArchive(archive, destination, 0);
    } catch (const FileIOError& error) {
        context.DebugMessage("ExtractCommand caught FileIOError: " + UTF8ToStd(error.uwhat()));
        LogEchoFailure("Unable to extract archive file.", substituted);
        return false;
    } catch (const DebuggableException& error) {
        context.DebugMessage("ExtractCommand caught DebuggableException: " +
                             UTF8ToStd(error.uwhat()));
        LogEchoFailure("Unable to extract archive file.", substituted);
        return false;
    } catch (...) {
        LogEchoFailure("Unable to extract archive file.", substituted);
        return false;
    }
    LogEchoSuccess(substituted);
    return true;
}

bool ActionShellCommand::UtilityCommand() {
    const std::string argument(argParser.GetFirstArg(commandArgument));
    const std::size_t prefix = cDownloadFolderName.size();
    const bool prefixed =
        argument.size() > prefix &&
        Ascii::EqualIgnoringCase(ConstData(std::string_view(argument).substr(0, prefix)),
                                 ConstData(cDownloadFolderName)) &&
        (argument[prefix] == '/' || argument[prefix] == '\\');
    if (prefixed) {
        const std::string fileName = argument.substr(prefix + 1);
        for (std::uint32_t i = 0; i < downloadList.GetCount(); ++i) {
            if (downloadList.GetDownloadFileInfo(i).GetName() != fileName) continue;
            downloadList.SetUtility(i);
            return true;
        }
    }
    LogEchoFailure("Unable to mark download as utility.", argument);
    return false;
}

bool ActionShellCommand::ParameterCommand() {
    return context.ParameterCommand(commandArgument, adviceIndex, commandType, loggingState);
}

bool ActionShellCommand::ActionParameterObtainCommand() {
    LogEchoSuccess(commandArgument);
    return true;
}
