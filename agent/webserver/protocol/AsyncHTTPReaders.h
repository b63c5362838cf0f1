// The two readers that turn an answer into bytes for a writing connection.
//
// AsyncHTTPResponseReader serialises a response held in memory once: the status line, the extra
// header lines verbatim, the response's own header lines, a "Content-Length" unless the response
// has one, a blank line and the body; each Write hands out a slice of that image.
//
// AsyncHTTPFileReader answers with a file, whole (200) or one byte range (206; a range past the
// end is clamped to it), reading the file only as the writer asks for more: a Write of a large
// burst reads and offers it in pieces of at most 64 KiB, one after the other until the burst is
// done or the writer takes less than a piece (a refused piece is offered again first, whole, as a
// TLS connection needs it). It keeps the length the file had when the reader was made: a file cut
// short while it is sent yields no more bytes and the reader never finishes, so the connection's
// idle limit ends it.
#pragma once

#include "agent/webserver/protocol/AsyncDataIO.h"
#include "agent/webserver/protocol/HTTPResponse.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/cryptoseam/ExpandableBuffer.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class AsyncHTTPResponseReader : public AsyncDataReader {
public:
    // `extraHeaderText`: complete header lines, each ending in CR LF, or nothing.
    AsyncHTTPResponseReader(const HTTPResponse& response, const UStringRef<UTF8>& extraHeaderText);

    bool Finished() override { return m_unsent == m_image.size(); }
    std::uint32_t Write(AsyncDataWriter& writer, std::uint32_t maxBytes) override;

    const std::string& Image() const { return m_image; }

private:
    std::string m_image;
    // The offset of the first byte not yet taken.
    std::size_t m_unsent = 0;
};

class AsyncHTTPFileReader : public AsyncDataReader {
public:
    // Takes over the open file. `range`: the first and the last position, both inclusive; (0,
    // 2^64 - 1) for the whole file. Of `response` only the headers are sent. Reads nothing yet.
    AsyncHTTPFileReader(std::unique_ptr<FileReadingPath> file,
                        const std::pair<std::uint64_t, std::uint64_t>& range, Instant lastModified,
                        const HTTPResponse& response, ConstData extraHeaderText);

    bool Finished() override;
    std::uint32_t Write(AsyncDataWriter& writer, std::uint32_t maxBytes) override;

private:
    void Append(ConstData bytes);
    void Append(const std::string& text) { Append(ConstData(text)); }
    bool ReaderFinished() const { return m_reader.Position() >= m_length; }
    // Reads, with one read, until `wanted` bytes wait in the buffer or the range is done.
    void FillTo(std::uint32_t wanted);

    std::unique_ptr<FileReadingPath> m_file;
    UnixPlatform::FileReader m_reader;
    // The file's length when the reader was made.
    std::uint64_t m_length = 0;
    ExpandableBuffer<4096> m_buffer;
    std::uint64_t m_bytesLeft = 0;
};
