// CompressedFileReader: a DataReader that yields the content of a stream in the compressed-file
// form, read from a file or from another reader. A look-ahead of 1024 decompressed bytes, refilled
// after every read, tells when the content has ended; bytes behind the zlib stream are never
// delivered. A caller that does not trust the stream may limit the bytes it produces. A reader
// serves one pass over one stream: neither Reset nor a second Start restarts the decompressor.
#pragma once

#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/compression/ZlibFilter.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/text/streams/DataReader.h"

#include <array>
#include <cstdint>

// A compressed stream produced more bytes than its reader's limit allows.
class UntrustedByteLimitExceeded : public DebuggableException {};

class CompressedFileReader : public DataReader {
public:
    static constexpr std::uint32_t inputBufferSize = 32768;
    static constexpr std::uint32_t lookAheadSize = 1024;

    CompressedFileReader() = default;
    explicit CompressedFileReader(const UnixPlatform::FileReadingPath& path) { Start(path); }
    explicit CompressedFileReader(DataReader& source) { Start(source); }
    CompressedFileReader(const CompressedFileReader&) = delete;
    CompressedFileReader& operator=(const CompressedFileReader&) = delete;

    // Starts on `source` and returns the reader.
    DataReader& operator()(DataReader& source) {
        Start(source);
        return *this;
    }

    // Reads the signature and the checksum field (the field is not checked) and fills the
    // look-ahead. FileStartingBytesNotRecognized for another signature; NoMoreData when the
    // source ends inside the twelve bytes; ZlibException for damaged data.
    void Start(DataReader& source);
    // Starts on the file from its first byte, through the reader's own file reader.
    void Start(const UnixPlatform::FileReadingPath& path);

    // Counts from 0 again and resets the source; the decompressor goes on where it stood.
    void Reset() override;
    // The content has no more bytes.
    bool Finished() const override { return lookAheadStart_ == lookAheadEnd_; }
    // UntrustedByteLimitExceeded when the bytes produced so far (the twelve header bytes
    // included) are above a non-zero limit; ZlibException for damaged or cut data.
    DataReader& operator>>(Buffer& window) override;
    using DataReader::operator>>;

    // 0: no limit. The check is made before each read, so up to one read's bytes and the
    // look-ahead may be produced past the limit.
    void SetUntrustedByteLimit(std::uint64_t limit) { limit_ = limit; }
    // The header's twelve bytes plus every decompressed byte produced so far.
    std::uint64_t ByteCount() const { return byteCount_; }

private:
    // Inflates into `out` while it has room and the zlib stream has not ended.
    void Inflate(Buffer& out);
    void FillLookAhead();

    ZlibDecompressor decompressor_;
    FileReader fileReader_;
    std::array<std::uint8_t, inputBufferSize> input_{};
    std::uint32_t inputStart_ = 0;
    std::uint32_t inputEnd_ = 0;
    std::array<std::uint8_t, lookAheadSize> lookAhead_{};
    std::uint32_t lookAheadStart_ = 0;
    std::uint32_t lookAheadEnd_ = 0;
    std::uint64_t limit_ = 0;
    std::uint64_t byteCount_ = 0;
    DataReader* source_ = &DataReader::Empty();
};
