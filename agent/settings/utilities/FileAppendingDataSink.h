// FileAppendingDataSink: appends a stream to a file. An append that does not reach ReceiveEnd
// (a Reset, a new target or destruction first) is cut away again, so the file keeps its length
// from before the append.
#pragma once

#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>
#include <optional>

class FileAppendingDataSink : public DataReceiver {
public:
    FileAppendingDataSink() = default;
    ~FileAppendingDataSink() override;
    FileAppendingDataSink(const FileAppendingDataSink&) = delete;
    FileAppendingDataSink& operator=(const FileAppendingDataSink&) = delete;

    // Resets, then sets the target.
    DataReceiver& operator()(const FileLocation& location);

    // Opens the target, creating it when missing, and appends at its current length.
    void Start() override;
    void Receive(ConstData bytes) override;
    // Closes the file; the appended bytes stay.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    // An append still open is cut back to the recorded length and the file closed.
    void Reset();

private:
    FileLocation location_;
    std::uint64_t startLength_ = 0;
    FileWritingPath path_;
    std::optional<FileWriter> writer_;
};
