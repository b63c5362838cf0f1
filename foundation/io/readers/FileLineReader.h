// FileLineReader: reads a text file line by line, as UTF-8 lines without their line endings.
//
//     for (FileLineReader reader(location); reader.Unfinished(); ++reader)
//         Use(reader.Line());
//
// The file is read front to back as a stream, in chunks of 2048 bytes, so pipes, named pipes and
// devices are read as well as plain files (FileReadingPath::OpenStream: this reader is for input
// that the person running the program names, never for a path another user may choose); a longer
// line still arrives whole. Its bytes are in the local character set unless another encoding is
// given or the file begins with a byte-order mark, which then names the encoding (and is skipped).
// A line ends at CR LF, LF CR, CR or LF, each encoded in the file's encoding; a final line ending
// adds no empty line, and a last line without one is delivered all the same.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A line was longer than the reader's limit.
class LineTooLong : public DebuggableException {
public:
    explicit LineTooLong(std::size_t limit) : limit(limit) {}
    std::size_t Limit() const { return limit; }

private:
    std::size_t limit;
};

class FileLineReader {
public:
    // Opens the file and reads the first line. File errors come from the file layer; an
    // encoding the converter does not know, or bytes invalid in the encoding, throw the
    // converter's CharacterSetResult (here or from operator++).
    explicit FileLineReader(const FileLocation& location);
    FileLineReader(const FileLocation& location, const IANANamedTextEncoding& encoding);
    // The same refusing a line of more than `maximumLineBytes` bytes in the file (its ending
    // not counted) with LineTooLong, once that many bytes have been read without an ending.
    FileLineReader(const FileLocation& location, const IANANamedTextEncoding& encoding,
                   std::size_t maximumLineBytes);
    FileLineReader(const FileLineReader&) = delete;
    FileLineReader& operator=(const FileLineReader&) = delete;

    // Whether there is a current line.
    bool Unfinished() const noexcept { return unfinished_; }
    // The current line, valid until the next operator++.
    UStringRef<UTF8> Line() const noexcept { return lineView_; }
    // The encoding the file is read in (after a byte-order mark, the mark's).
    const IANANamedTextEncoding& Encoding() const noexcept { return encoding_; }

    // Moves to the next line; the reader is finished when there is none.
    FileLineReader& operator++();

private:
    static constexpr std::size_t bufferSize = 2048;

    // Reads the next chunk onto the pending bytes; false at the end of the file.
    bool ReadMore();
    void EatByteOrderMark();
    // The next line's bytes, its ending consumed, as a view of the pending bytes that is valid
    // until the next call; false when the file holds no more lines.
    bool NextRawLine(std::string_view& raw);
    // The length of the line ending at `position` of the pending bytes: 0 when none begins
    // there, or the ending's length.
    std::size_t EndingAt(std::size_t position) const;
    // Removes the bytes of the lines already delivered from the pending bytes; returns their
    // count.
    std::size_t DropDeliveredBytes();

    FileReadingPath path_;
    std::size_t maximumLineBytes_;
    std::array<std::uint8_t, bufferSize> buffer_;
    IANANamedTextEncoding encoding_;
    std::string carriageReturn_;
    std::string lineFeed_;
    // Bytes read from the file; those from lineStart_ on are not yet delivered, and lineStart_
    // is a line's beginning. Delivered bytes are dropped only before more are read.
    std::string pending_;
    std::size_t lineStart_ = 0;
    // Whether decoding a line into UTF-8 copies its bytes (the encoding is UTF-8).
    bool decodesByCopy_ = false;
    bool endOfFile_ = false;
    bool unfinished_ = false;
    // The decoded line when decoding changes the bytes; the current line itself is `lineView_`,
    // which for UTF-8 input is the line's bytes among the pending ones, not copied.
    AutoUString<UTF8> line_;
    UStringRef<UTF8> lineView_;
};
