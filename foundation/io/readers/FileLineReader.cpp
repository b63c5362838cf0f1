// Cutting a file into lines in its own encoding and converting each line to UTF-8.
#include "foundation/io/readers/FileLineReader.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/io/encodings/EncodingNames.h"
#include "foundation/io/fileio/ThrowFileError.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

std::string Encoded(const IANANamedTextEncoding& encoding, UStringRef<UTF8> text) {
    const AutoUString<IANANamedTextEncoding> encoded =
        Transcoder<IANANamedTextEncoding, UTF8>(encoding)(text, CharacterSet::Stop);
    return std::string(reinterpret_cast<const char*>(encoded.begin()), encoded.SizeInUnits());
}

} // namespace

FileLineReader::FileLineReader(const FileLocation& location)
    : FileLineReader(location, GetLocalEncoding()) {}

FileLineReader::FileLineReader(const FileLocation& location, const IANANamedTextEncoding& encoding)
    : FileLineReader(location, encoding, std::numeric_limits<std::size_t>::max()) {}

FileLineReader::FileLineReader(const FileLocation& location, const IANANamedTextEncoding& encoding,
                               std::size_t maximumLineBytes)
    : maximumLineBytes_(maximumLineBytes), encoding_(encoding) {
    // The input a program is given to read, of any kind: a pipe is waited for as a shell would.
    path_.OpenStream(location);
    EatByteOrderMark();
    // A UTF-8 label opens the UTF-8 converter, whose decoding into UTF-8 is a copy.
    decodesByCopy_ = Ascii::EqualIgnoringCase(encoding_.Name(), ConstData("UTF-8"));
    carriageReturn_ = Encoded(encoding_, U8("\r"));
    lineFeed_ = Encoded(encoding_, U8("\n"));
    ++*this;
}

bool FileLineReader::ReadMore() {
    if (endOfFile_) return false;
    ssize_t count;
    do {
        count = ::read(path_.Descriptor(), buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) ThrowFileError(FileErrorMapping::Reader, path_.Location(), errno);
    if (count == 0) {
        endOfFile_ = true;
        return false;
    }
    pending_.append(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::size_t>(count));
    return true;
}

void FileLineReader::EatByteOrderMark() {
    while (pending_.size() < 4 && ReadMore()) {
    }
    const UStringRef<IANANamedTextEncoding> text = BomEater(ConstData(pending_), encoding_);
    encoding_ = text.Encoding();
    pending_.erase(0, pending_.size() - text.SizeInUnits());
}

std::size_t FileLineReader::EndingAt(std::size_t position) const {
    const std::size_t unit = lineFeed_.size();
    const auto isAt = [&](std::size_t at, const std::string& what) {
        return pending_.size() - at >= what.size() && pending_.compare(at, what.size(), what) == 0;
    };
    const bool cr = isAt(position, carriageReturn_);
    if (!cr && !isAt(position, lineFeed_)) return 0;
    const std::string& other = cr ? lineFeed_ : carriageReturn_;
    return pending_.size() - position >= 2 * unit && isAt(position + unit, other) ? 2 * unit : unit;
}

bool FileLineReader::NextRawLine(std::string_view& raw) {
    const std::size_t unit = lineFeed_.size();
    // In an encoding of one byte per unit, a byte that is neither ending is passed over at once.
    const bool byteUnits = unit == 1 && carriageReturn_.size() == 1;
    const char carriageReturn = byteUnits ? carriageReturn_[0] : '\0';
    const char lineFeed = byteUnits ? lineFeed_[0] : '\0';
    std::size_t position = lineStart_;
    for (;;) {
        // Before the end of the file, an ending is looked for only where one more unit is in
        // view, to tell CR from CR LF.
        const std::size_t lookahead = endOfFile_ ? unit : 2 * unit;
        for (; position + lookahead <= pending_.size(); position += unit) {
            std::size_t ending;
            if (byteUnits) {
                // The first line feed in view, then the first carriage return before it.
                const char* bytes = pending_.data();
                const std::size_t inView = pending_.size() + 1 - lookahead;
                const void* feed = std::memchr(bytes + position, lineFeed, inView - position);
                const std::size_t feedAt =
                    feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - bytes)
                         : inView;
                const void* ret = std::memchr(bytes + position, carriageReturn, feedAt - position);
                position =
                    ret ? static_cast<std::size_t>(static_cast<const char*>(ret) - bytes) : feedAt;
                if (position == inView) break;
                // What EndingAt finds: either ending, with the other one right behind it.
                const char other = bytes[position] == carriageReturn ? lineFeed : carriageReturn;
                ending = pending_.size() - position >= 2 && bytes[position + 1] == other ? 2 : 1;
            } else {
                ending = EndingAt(position);
                if (ending == 0) continue;
            }
            if (position - lineStart_ > maximumLineBytes_) throw LineTooLong(maximumLineBytes_);
            raw = std::string_view(pending_).substr(lineStart_, position - lineStart_);
            lineStart_ = position + ending;
            return true;
        }
        if (endOfFile_) break;
        // Beyond the limit by more than a line ending's length: no ending can save the line.
        const std::size_t inLine = pending_.size() - lineStart_;
        if (inLine - std::min(inLine, 2 * unit) > maximumLineBytes_)
            throw LineTooLong(maximumLineBytes_);
        position -= DropDeliveredBytes();
        ReadMore();
    }
    DropDeliveredBytes();
    if (pending_.size() > maximumLineBytes_) throw LineTooLong(maximumLineBytes_);
    if (pending_.empty()) return false;
    // The rest is the last line; the next call drops it.
    raw = pending_;
    lineStart_ = pending_.size();
    return true;
}

std::size_t FileLineReader::DropDeliveredBytes() {
    const std::size_t dropped = lineStart_;
    pending_.erase(0, dropped);
    lineStart_ = 0;
    return dropped;
}

FileLineReader& FileLineReader::operator++() {
    // Reading on may move the pending bytes that the current line's view points into.
    lineView_ = UStringRef<UTF8>();
    std::string_view raw;
    unfinished_ = NextRawLine(raw);
    if (!unfinished_) {
        line_ = AutoUString<UTF8>();
        return *this;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
    if (decodesByCopy_) {
        // UTF-8 decodes to the same bytes: the view of the pending bytes stays valid until the
        // next line is read, as long as the line itself.
        lineView_ = UStringRef<UTF8>(bytes, bytes + raw.size());
        return *this;
    }
    line_ = Transcoder<UTF8, IANANamedTextEncoding>()(
        UStringRef<IANANamedTextEncoding>(encoding_, bytes, bytes + raw.size()),
        CharacterSet::Stop);
    lineView_ = line_.Ref();
    return *this;
}
