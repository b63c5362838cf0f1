// CompressedFileWriter: a DataReceiver that writes what it receives in the compressed-file form,
// to a receiver or into a file. Written to a file, the checksum field is patched in at the end
// of the stream, so the file is written in one pass; written to a receiver it stays 0.
#pragma once

#include "foundation/compression/FileDataSink.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>
#include <optional>

class CompressedFileWriter : public DataReceiver {
public:
    CompressedFileWriter() = default;
    CompressedFileWriter(const CompressedFileWriter&) = delete;
    CompressedFileWriter& operator=(const CompressedFileWriter&) = delete;

    // Writes the next stream into `target`, which must outlive it.
    DataReceiver& operator()(DataReceiver& target);
    // Writes the next stream into the open file from `offset` on and makes it durable at the end.
    DataReceiver& operator()(UnixPlatform::FileWritingPath& path, std::uint64_t offset);

    // Starts the target and sends it the signature and the checksum field.
    void Start() override;
    void Receive(ConstData bytes) override;
    // Ends the zlib stream, patches the checksum into a file, ends the target.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    DataReceiver& Target() const;
    // Sends one piece of compressor output to the target.
    void SendPiece(Data piece, const Buffer& written);

    DataReceiver* target_ = nullptr;
    UnixPlatform::FileWritingPath* path_ = nullptr;
    std::uint64_t offset_ = 0;
    FileDataSink sink_;
    std::optional<ZlibCompressor> compressor_;
    ChecksumReceiver checksum_;
};
