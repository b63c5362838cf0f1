// Serialising responses and files.
#include "agent/webserver/protocol/AsyncHTTPReaders.h"

#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timetext/TimeToText.h"

#include <algorithm>
#include <cstring>

namespace {

const char cCRLF[] = "\r\n";

// A burst of a file goes out in pieces of at most this many bytes, each read just before it is
// handed to the writer: the piece is still in the processor's cache when the TLS layer copies and
// encrypts it, where a whole burst read at once (up to a megabyte) would have left it.
constexpr std::uint32_t cFilePiece = 64 * 1024;

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

// One "{name}: {value}" line per value, in the set's order.
std::string HeaderLines(const HTTPHeaders& headers) {
    std::string lines;
    for (auto field = headers.begin(); !(field == headers.end()); ++field) {
        const UStringRef<UTF8> name = field.Name();
        const UStringRef<UTF8> value = field.Value();
        lines.append(reinterpret_cast<const char*>(name.begin()), name.SizeInUnits());
        lines += ": ";
        lines.append(reinterpret_cast<const char*>(value.begin()), value.SizeInUnits());
        lines += cCRLF;
    }
    return lines;
}

// Offers the first bytes of `bytes` and returns how many the writer took.
std::uint32_t Offer(AsyncDataWriter& writer, ConstData bytes) {
    ConstBuffer window(bytes);
    writer.Write(window);
    return std::uint32_t(window.Cursor() - bytes.begin());
}

} // namespace

AsyncHTTPResponseReader::AsyncHTTPResponseReader(const HTTPResponse& response,
                                                 const UStringRef<UTF8>& extraHeaderText) {
    const HTTPHeaders& headers = response.Headers();
    m_image = "HTTP/1.1 " + std::to_string(int(response.StatusCode())) + " " +
              Text(ReasonPhrase(response.StatusCode())) + cCRLF;
    m_image += Text(extraHeaderText);
    m_image += HeaderLines(headers);
    if (headers.find(U8("Content-Length")) == headers.end())
        m_image += "Content-Length: " + std::to_string(response.BodyBytes().size()) + cCRLF;
    m_image += cCRLF;
    m_image += response.BodyBytes();
}

std::uint32_t AsyncHTTPResponseReader::Write(AsyncDataWriter& writer, std::uint32_t maxBytes) {
    const std::size_t size = std::min<std::size_t>(maxBytes, m_image.size() - m_unsent);
    const auto* start = reinterpret_cast<const std::uint8_t*>(m_image.data()) + m_unsent;
    const std::uint32_t taken = Offer(writer, ConstData(start, start + size));
    m_unsent += taken;
    return taken;
}

AsyncHTTPFileReader::AsyncHTTPFileReader(std::unique_ptr<FileReadingPath> file,
                                         const std::pair<std::uint64_t, std::uint64_t>& range,
                                         Instant lastModified, const HTTPResponse& response,
                                         ConstData extraHeaderText)
    : m_file(std::move(file)) {
    m_reader.Start(*m_file, 0, m_file->LengthAtOpen());
    m_length = m_reader.Length();
    const std::uint64_t last = m_length - 1;
    const std::uint64_t first = std::min(range.first, last);
    const std::uint64_t final = std::min(range.second, last);
    const bool partial = m_length != 0 && (first != 0 || final != last);
    if (partial) {
        Append(std::string("HTTP/1.1 206 Partial Content\r\n"));
        m_bytesLeft = final - first + 1;
    } else {
        Append(std::string("HTTP/1.1 200 OK\r\n"));
        m_bytesLeft = m_length;
    }
    Append(extraHeaderText);
    if (partial) {
        Append("Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(final) + "/" +
               std::to_string(m_length) + cCRLF);
        m_reader.SetPosition(first);
    }
    Append("Content-Length: " + std::to_string(m_bytesLeft) + cCRLF);
    // The files of a cache are answered again and again with the same time.
    thread_local GMTTextCache modified;
    Append(std::string("Last-Modified: "));
    Append(modified.Text(lastModified));
    Append(std::string(cCRLF));
    Append(HeaderLines(response.Headers()));
    Append(std::string(cCRLF));
}

// Grows the buffer when the head does not fit in its inline bytes.
void AsyncHTTPFileReader::Append(ConstData bytes) {
    if (bytes.Size() > m_buffer.RoomSize()) m_buffer.ExpandTo(m_buffer.FilledSize() + bytes.Size());
    if (bytes.IsEmpty()) return;
    std::memcpy(m_buffer.Cursor(), bytes.Start(), bytes.Size());
    m_buffer.Advance(bytes.Size());
}

bool AsyncHTTPFileReader::Finished() {
    return m_buffer.FilledSize() == 0 && (ReaderFinished() || m_bytesLeft == 0);
}

std::uint32_t AsyncHTTPFileReader::Write(AsyncDataWriter& writer, std::uint32_t maxBytes) {
    std::uint32_t total = 0;
    while (total < maxBytes) {
        const std::uint32_t piece = std::min(maxBytes - total, cFilePiece);
        FillTo(piece);
        const ConstData waiting = m_buffer.Filled();
        const std::uint32_t offered = std::min(piece, waiting.Size());
        if (offered == 0) break;
        const std::uint32_t taken =
            Offer(writer, ConstData(waiting.begin(), waiting.begin() + offered));
        m_buffer.ShiftOut(taken);
        total += taken;
        if (taken < offered) break;
    }
    return total;
}

void AsyncHTTPFileReader::FillTo(std::uint32_t wanted) {
    if (m_buffer.FilledSize() >= wanted || ReaderFinished() || m_bytesLeft == 0) return;
    // Room for no more than the range still holds: a small file's head and body fit in the
    // inline bytes, and a file response then takes nothing from the heap for its buffer.
    m_buffer.ExpandTo(
        std::uint32_t(std::min<std::uint64_t>(wanted, m_buffer.FilledSize() + m_bytesLeft)));
    const Data room = m_buffer.Room();
    // No more than the range still needs.
    const std::uint32_t size = std::uint32_t(std::min<std::uint64_t>(room.Size(), m_bytesLeft));
    Buffer window(Data(room.begin(), room.begin() + size));
    m_reader >> window;
    const std::uint32_t read = std::uint32_t(window.Cursor() - room.begin());
    m_buffer.Advance(read);
    m_bytesLeft -= read;
}
