// Moving a file with bounded retries.
#include "foundation/io/fileutil/RenameFileWithRetry.h"

#include "foundation/io/fileerrors/FileErrorMessage.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileOperations.h"

void RenameFileWithRetry(const FileLocation& from, const FileLocation& to,
                         std::uint32_t maxAttempts, std::uint32_t waitArgument,
                         const std::function<void(std::uint32_t)>& wait, std::uint32_t& attempts,
                         std::uint32_t& errorCode, CopiedUString<UTF8>& errorMessage) {
    attempts = 0;
    errorCode = 0;
    while (attempts < maxAttempts) {
        try {
            ForceMoveFile(from, to);
            return;
        } catch (const FileIOError& error) {
            errorCode = static_cast<std::uint32_t>(error.GetCode());
            errorMessage = FileErrorMessage::GetErrorMessage();
        } catch (...) {
            errorCode = 0;
            errorMessage = U8("Unknown error");
        }
        if (wait) wait(waitArgument);
        ++attempts;
    }
}
