// FileReplacingDataSink: a byte sink that replaces a file as a whole. The bytes of one stream go
// into a fresh temporary file ("tarnel" and six unique characters) in the destination's folder;
// only at the stream's end is that file flushed to disk and moved over the destination, so a
// reader of the destination sees the old content or the new one, never a part. A stream that is
// abandoned (Reset, a new destination, the destructor) deletes its temporary file and leaves the
// destination as it was.
//
//     sink(destination, destination);   // the temporary goes beside the destination
//     StartReceiveAndEnd(sink, bytes);
//
// Errors are the file layer's and pass to the caller; the destination is untouched by any of
// them. One owner at a time; several streams may follow one another.
#pragma once

#include "foundation/io/fileio/FileWriter.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/streams/DataReceiver.h"

class FileReplacingDataSink : public DataReceiver {
public:
    FileReplacingDataSink() = default;
    ~FileReplacingDataSink() override;
    FileReplacingDataSink(const FileReplacingDataSink&) = delete;
    FileReplacingDataSink& operator=(const FileReplacingDataSink&) = delete;

    // Abandons a stream under way, then binds the file to replace and the place of the temporary
    // file: inside `hint` when it is an existing folder, else beside it.
    DataReceiver& operator()(const FileLocation& destination, const FileLocation& hint);

    // Creates the temporary file (abandoning a stream under way) and starts writing it.
    void Start() override;
    // Writes the bytes at once.
    void Receive(ConstData bytes) override;
    // Flushes and closes the temporary file and moves it over the destination. A failed flush
    // leaves the stream under way (Reset deletes it); after a failed close or move the
    // temporary file stays in the folder.
    void ReceiveEnd() override;
    using DataReceiver::Receive;
    // Closes and deletes the temporary file of a stream under way; nothing otherwise.
    void Reset();

    const FileLocation& Destination() const { return destination; }
    // The temporary file of the current or last stream; empty before the first Start.
    const FileLocation& Temporary() const { return temporary; }
    bool Streaming() const { return path.IsOpen(); }

private:
    FileLocation hintLocation;
    FileLocation destination;
    FileLocation temporary;
    FileWritingPath path;
    FileWriter writer{path, 0};
};
