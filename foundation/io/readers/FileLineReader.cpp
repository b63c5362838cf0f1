// Cutting a file into lines in its own encoding and converting each line to UTF-8.
#include "foundation/io/readers/FileLineReader.h"

#include "foundation/io/encodings/EncodingNames.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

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
    : path_(location, false), reader_(path_, 0), encoding_(encoding) {
    EatByteOrderMark();
    carriageReturn_ = Encoded(encoding_, U8("\r"));
    lineFeed_ = Encoded(encoding_, U8("\n"));
    ++*this;
}

bool FileLineReader::ReadMore() {
    if (endOfFile_) return false;
    Buffer window(Data(buffer_.data(), buffer_.size()));
    reader_ >> window;
    const std::size_t count = static_cast<std::size_t>(window.Cursor() - buffer_.data());
    if (count == 0 && reader_.Finished()) {
        endOfFile_ = true;
        return false;
    }
    pending_.append(reinterpret_cast<const char*>(buffer_.data()), count);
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

bool FileLineReader::NextRawLine(std::string& raw) {
    const std::size_t unit = lineFeed_.size();
    std::size_t position = 0;
    for (;;) {
        // Before the end of the file, an ending is looked for only where one more unit is in
        // view, to tell CR from CR LF.
        const std::size_t lookahead = endOfFile_ ? unit : 2 * unit;
        for (; position + lookahead <= pending_.size(); position += unit) {
            const std::size_t ending = EndingAt(position);
            if (ending == 0) continue;
            raw.assign(pending_, 0, position);
            pending_.erase(0, position + ending);
            return true;
        }
        if (endOfFile_) break;
        ReadMore();
    }
    if (pending_.empty()) return false;
    raw.swap(pending_);
    pending_.clear();
    return true;
}

FileLineReader& FileLineReader::operator++() {
    std::string raw;
    unfinished_ = NextRawLine(raw);
    if (!unfinished_) {
        line_ = AutoUString<UTF8>();
        return *this;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
    line_ = Transcoder<UTF8, IANANamedTextEncoding>()(
        UStringRef<IANANamedTextEncoding>(encoding_, bytes, bytes + raw.size()),
        CharacterSet::Stop);
    return *this;
}
