// FileReplacingDataSink: the temporary file of a stream, its move over the destination and its
// deletion when the stream is abandoned.
#include "agent/actions/downloads/FileReplacingDataSink.h"

#include "files/operations/UnixTemporaryLocations.h"
#include "foundation/io/fileio/FileOperations.h"

#include <exception>

FileReplacingDataSink::~FileReplacingDataSink() {
    try {
        Reset();
    } catch (const std::exception&) {
        // A temporary file that cannot be deleted stays behind; the destination is untouched.
    }
}

DataReceiver& FileReplacingDataSink::operator()(const FileLocation& destinationFile,
                                                const FileLocation& hint) {
    Reset();
    destination = destinationFile;
    hintLocation = hint;
    return *this;
}

void FileReplacingDataSink::Start() {
    Reset();
    temporary = CreateUniqueFileLocationWithHint(hintLocation, U8("tarnel"));
    path.OpenNewOrAsNew(temporary);
    writer.Start(path, 0);
}

void FileReplacingDataSink::Receive(ConstData bytes) {
    writer << bytes;
}

void FileReplacingDataSink::ReceiveEnd() {
    // On disk before it takes the destination's name, so that a crash never leaves a name
    // pointing at data that was not written.
    path.Flush();
    path.Close();
    ForceMoveFile(temporary, destination);
}

void FileReplacingDataSink::Reset() {
    if (!path.IsOpen()) return;
    try {
        path.Close();
    } catch (const std::exception&) {
        // The path is closed all the same; the file goes.
    }
    DeleteFile(temporary);
}
