// FileErrorMessage::GetErrorMessage: the exception being handled, rethrown and caught by family,
// and named by its dynamic class.
#include "foundation/io/fileerrors/FileErrorMessage.h"

#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileerrors/FormatError.h"

#include <exception>

namespace FileErrorMessage {

UStringRef<UTF8> GetErrorMessage() {
    // A rethrow without an exception in hand would end the process.
    if (!std::current_exception()) return {};
    try {
        throw;
    } catch (const BadFileNameError& error) {
        return error.DebuggableException::uwhat();
    } catch (const FormatError& error) {
        return error.DebuggableException::uwhat();
    } catch (const FileIOError& error) {
        // The dynamic class's name, which lives as long as the process: every kind of file
        // error is named, also those of the layers above this one.
        return error.DebuggableException::uwhat();
    }
}

} // namespace FileErrorMessage
