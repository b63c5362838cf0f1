// FileErrorMessage::GetErrorMessage: the exception being handled, rethrown and caught by class.
#include "foundation/fileerrors/FileErrorMessage.h"

#include "foundation/fileerrors/FileErrors.h"
#include "foundation/fileerrors/FormatError.h"
#include "foundation/filelocation/BadFileNameError.h"

#include <exception>

namespace FileErrorMessage {

UStringRef<UTF8> GetErrorMessage() {
    // A rethrow without an exception in hand would end the process.
    if (!std::current_exception()) return {};
    try {
        throw;
    } catch (const BadFileNameError&) {
        return U8("BadFileNameError");
    } catch (const DirectoryFoundError&) {
        return U8("DirectoryFoundError");
    } catch (const DirectoryNotFoundError&) {
        return U8("DirectoryNotFoundError");
    } catch (const DiskFullError&) {
        return U8("DiskFullError");
    } catch (const EndOfFileError&) {
        return U8("EndOfFileError");
    } catch (const FileBusyError&) {
        return U8("FileBusyError");
    } catch (const FileCopyError&) {
        return U8("FileCopyError");
    } catch (const FileFoundError&) {
        return U8("FileFoundError");
    } catch (const FileLockError&) {
        return U8("FileLockError");
    } catch (const FileMoveError&) {
        return U8("FileMoveError");
    } catch (const FileNotFoundError&) {
        return U8("FileNotFoundError");
    } catch (const FilePermissionError&) {
        return U8("FilePermissionError");
    } catch (const FileSeekError&) {
        return U8("FileSeekError");
    } catch (const FormatError&) {
        return U8("FormatError");
    } catch (const FileIOError&) {
        return U8("FileIOError");
    }
}

} // namespace FileErrorMessage
