// The line loop: filling and shifting the caller's buffer, finding line endings in the file's
// encoding, cutting long lines at character boundaries and converting lines to UTF-8.
#include "files/lineloop/FileLineLoop.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/io/encodings/EncodingNames.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// The failure of a strict conversion, labelled as the loop's.
[[noreturn]] void ThrowLabelled(CharacterSetResult result) {
    result.SetName(fileLineLoopTranscodeLabel);
    throw result;
}

UStringRef<IANANamedTextEncoding> Cut(const UStringRef<IANANamedTextEncoding>& text,
                                      const std::uint8_t* end) {
    return UStringRef<IANANamedTextEncoding>(text.Encoding(), text.begin(), end);
}

// How many bytes the UTF-8 lead byte announces; 0 for a byte that leads nothing.
int AnnouncedLength(std::uint8_t byte) {
    if (byte >= 0xC0 && byte <= 0xDF) return 2;
    if (byte >= 0xE0 && byte <= 0xEF) return 3;
    if (byte >= 0xF0 && byte <= 0xF7) return 4;
    if (byte >= 0xF8 && byte <= 0xFB) return 5;
    if (byte >= 0xFC && byte <= 0xFD) return 6;
    return 0;
}

// UTF-8 is cut behind the last ASCII byte or the last sequence whose announced bytes are all
// there; continuation bytes are stepped over.
const std::uint8_t* WholeUTF8End(const UStringRef<IANANamedTextEncoding>& text) {
    const std::uint8_t* const begin = text.begin();
    const std::uint8_t* const end = text.end();
    for (const std::uint8_t* p = end; p != begin;) {
        --p;
        if (*p < 0x80) return p + 1;
        const int length = AnnouncedLength(*p);
        if (length != 0 && end - p >= length) return p + length;
    }
    throw ExpectedFileEncodingMismatch(text.Encoding());
}

// Owns a raw converter that stops at the first character it cannot decode.
class StoppingDecoder {
public:
    explicit StoppingDecoder(const std::string& name) {
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open(name.c_str(), &status);
        if (U_FAILURE(status)) throw ICUResult(status, "ucnv_open");
        ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        if (U_FAILURE(status)) {
            ucnv_close(converter_);
            throw ICUResult(status, "ucnv_setToUCallBack");
        }
    }
    ~StoppingDecoder() { ucnv_close(converter_); }
    StoppingDecoder(const StoppingDecoder&) = delete;
    StoppingDecoder& operator=(const StoppingDecoder&) = delete;

    // The end of the one character that begins at `from`, or null when none can be decoded
    // there (invalid, illegal or cut short).
    const std::uint8_t* CharacterEnd(const std::uint8_t* from, const std::uint8_t* end) {
        ucnv_resetToUnicode(converter_);
        const char* source = reinterpret_cast<const char*>(from);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_getNextUChar(converter_, &source, reinterpret_cast<const char*>(end), &status);
        if (U_FAILURE(status)) return nullptr;
        return reinterpret_cast<const std::uint8_t*>(source);
    }

private:
    UConverter* converter_ = nullptr;
};

// Any other multi-byte encoding: the last position, stepping back by the character size, from
// which a whole character decodes; the text ends behind that character.
const std::uint8_t* WholeCharactersEnd(const CharacterSet& set,
                                       const UStringRef<IANANamedTextEncoding>& text) {
    const auto step = static_cast<std::size_t>(std::max(1, set.MinCharSize()));
    const std::size_t size = text.SizeInUnits();
    StoppingDecoder decoder(set.Name());
    for (std::size_t start = (size - 1) / step * step;; start -= step) {
        const std::uint8_t* end = decoder.CharacterEnd(text.begin() + start, text.end());
        if (end != nullptr) return end;
        if (start < step) break;
    }
    throw ExpectedFileEncodingMismatch(text.Encoding());
}

UStringRef<IANANamedTextEncoding>
TrimToWholeCharacters(const CharacterSet& set, const UStringRef<IANANamedTextEncoding>& text) {
    if (text.IsEmpty() || set.MaxCharSize() == 1) return text;
    if (set.IsUTF8()) return Cut(text, WholeUTF8End(text));
    return Cut(text, WholeCharactersEnd(set, text));
}

std::unique_ptr<CharacterSet> OpenCharacterSet(const IANANamedTextEncoding& encoding,
                                               bool unchecked) {
    return std::make_unique<CharacterSet>(
        encoding.Name(), unchecked ? CharacterSet::Substitute : CharacterSet::Stop, false);
}

} // namespace

UStringRef<IANANamedTextEncoding>
TrimEndCharIfIncomplete(const UStringRef<IANANamedTextEncoding>& text) {
    if (text.IsEmpty()) return text;
    return TrimToWholeCharacters(*OpenCharacterSet(text.Encoding(), false), text);
}

FileLineLoop::FileLineLoop(Data buffer, const IANANamedTextEncoding& encoding, bool unchecked)
    : bufferBegin_(buffer.begin()), bufferEnd_(buffer.end()), dataEnd_(buffer.begin()),
      lineBegin_(buffer.begin()), lineEnd_(buffer.begin()), endingEnd_(buffer.begin()),
      encoding_(encoding), unchecked_(unchecked) {}

FileLineLoop::FileLineLoop(Data buffer, const UnixPlatform::FileReadingPath& path,
                           std::uint64_t offset, const IANANamedTextEncoding& encoding,
                           bool unchecked)
    : FileLineLoop(buffer, encoding, unchecked) {
    Start(path, offset);
}

FileLineLoop::~FileLineLoop() = default;

void FileLineLoop::Finish() noexcept {
    finished_ = true;
    lineBegin_ = lineEnd_ = endingEnd_ = dataEnd_ = bufferBegin_;
}

void FileLineLoop::Start(const UnixPlatform::FileReadingPath& path, std::uint64_t offset) {
    Finish();
    if (bufferEnd_ - bufferBegin_ < 8) throw std::invalid_argument("FileLineLoop buffer");
    // The mark: at most four bytes, read through a reader of its own.
    UnixPlatform::FileReader head;
    head.Start(path, 0);
    std::uint8_t start[4];
    Buffer window(Data(start, start + sizeof start));
    while (!window.IsFull() && head.Unfinished()) {
        const std::uint8_t* before = window.Cursor();
        head >> window;
        if (window.Cursor() == before) break;
    }
    const UStringRef<IANANamedTextEncoding> behindMark =
        BomEater(ConstData(start, window.Cursor()), encoding_);
    encoding_ = behindMark.Encoding();
    markLength_ = static_cast<std::uint64_t>(behindMark.begin() - start);

    characterSet_ = OpenCharacterSet(encoding_, unchecked_);
    characterSize_ = static_cast<std::uint32_t>(std::max(1, characterSet_->MinCharSize()));
    carriageReturn_ = FromUTF8(U8("\r"));
    lineFeed_ = FromUTF8(U8("\n"));

    reader_.Start(path, markLength_ + offset);
    exhausted_ = false;
    finished_ = false;
    try {
        Fill();
        FindLine(bufferBegin_);
    } catch (...) {
        Finish();
        throw;
    }
}

FileLineLoop& FileLineLoop::operator++() {
    if (finished_) return *this;
    try {
        FindLine(endingEnd_);
    } catch (...) {
        Finish();
        throw;
    }
    return *this;
}

void FileLineLoop::Fill() {
    while (dataEnd_ < bufferEnd_ && !exhausted_) {
        if (!reader_.Unfinished()) {
            exhausted_ = true;
            break;
        }
        Buffer room(Data(dataEnd_, bufferEnd_));
        reader_ >> room;
        if (room.Cursor() == dataEnd_) exhausted_ = true;
        dataEnd_ = room.Cursor();
    }
    // A full buffer that took the file's last bytes: knowing it lets an ending in the buffer's
    // last character be taken as it is.
    if (!exhausted_ && !reader_.Unfinished()) exhausted_ = true;
}

void FileLineLoop::ShiftAndFill(std::uint8_t* from) {
    const auto kept = static_cast<std::size_t>(dataEnd_ - from);
    std::memmove(bufferBegin_, from, kept);
    dataEnd_ = bufferBegin_ + kept;
    Fill();
}

void FileLineLoop::FindLine(std::uint8_t* from) {
    const auto twoCharacters = static_cast<std::ptrdiff_t>(2 * characterSize_);
    for (;;) {
        if (from == dataEnd_) {
            if (exhausted_) {
                Finish();
                return;
            }
            ShiftAndFill(from);
            from = bufferBegin_;
            continue;
        }
        std::uint8_t* end = FindLineEnd(from);
        if (end != dataEnd_) {
            const bool endingSeen = dataEnd_ - end >= twoCharacters || exhausted_;
            if (!endingSeen && from != bufferBegin_) {
                ShiftAndFill(from);
                from = bufferBegin_;
                continue;
            }
            lineBegin_ = from;
            lineEnd_ = end;
            // The line fills the buffer up to an ending whose second character cannot be seen:
            // the line now, its ending from the buffer's start next time. (A buffer too small
            // for two characters takes the ending as far as it sees it.)
            endingEnd_ = !endingSeen && end != from ? end : EndingEnd(end);
            return;
        }
        if (exhausted_) {
            lineBegin_ = from;
            lineEnd_ = endingEnd_ = dataEnd_;
            return;
        }
        if (from != bufferBegin_) {
            ShiftAndFill(from);
            from = bufferBegin_;
            continue;
        }
        // A full buffer without an ending: a piece of a longer line, cut behind its last whole
        // character.
        const UStringRef<IANANamedTextEncoding> whole = TrimToWholeCharacters(
            *characterSet_, UStringRef<IANANamedTextEncoding>(encoding_, from, dataEnd_));
        if (whole.IsEmpty()) throw ExpectedFileEncodingMismatch(encoding_);
        lineBegin_ = from;
        lineEnd_ = endingEnd_ = from + whole.SizeInUnits();
        return;
    }
}

bool FileLineLoop::StartsWith(const std::uint8_t* at, ConstData character) const {
    const std::uint32_t size = character.Size();
    return size != 0 && static_cast<std::size_t>(dataEnd_ - at) >= size &&
           std::memcmp(at, character.begin(), size) == 0;
}

std::uint8_t* FileLineLoop::FindLineEnd(std::uint8_t* from) const {
    const ConstData cr(carriageReturn_.begin(), carriageReturn_.end());
    const ConstData lf(lineFeed_.begin(), lineFeed_.end());
    if (characterSize_ == 1 && cr.Size() == 1 && lf.Size() == 1) {
        // Byte searches: the line feed first, then a carriage return before it.
        const auto size = static_cast<std::size_t>(dataEnd_ - from);
        auto* lfAt = static_cast<std::uint8_t*>(std::memchr(from, lf.begin()[0], size));
        std::uint8_t* limit = lfAt != nullptr ? lfAt : dataEnd_;
        auto* crAt = static_cast<std::uint8_t*>(
            std::memchr(from, cr.begin()[0], static_cast<std::size_t>(limit - from)));
        return crAt != nullptr ? crAt : limit;
    }
    for (std::uint8_t* p = from; dataEnd_ - p >= static_cast<std::ptrdiff_t>(characterSize_);
         p += characterSize_)
        if (StartsWith(p, cr) || StartsWith(p, lf)) return p;
    return dataEnd_;
}

std::uint8_t* FileLineLoop::EndingEnd(std::uint8_t* at) const {
    const ConstData cr(carriageReturn_.begin(), carriageReturn_.end());
    const ConstData lf(lineFeed_.begin(), lineFeed_.end());
    const bool isCarriageReturn = StartsWith(at, cr);
    const ConstData first = isCarriageReturn ? cr : lf;
    const ConstData second = isCarriageReturn ? lf : cr;
    std::uint8_t* next = at + first.Size();
    return StartsWith(next, second) ? next + second.Size() : next;
}

UStringRef<IANANamedTextEncoding> FileLineLoop::Line() const {
    return UStringRef<IANANamedTextEncoding>(encoding_, lineBegin_, lineEnd_);
}

UStringRef<IANANamedTextEncoding> FileLineLoop::Ending() const {
    return UStringRef<IANANamedTextEncoding>(encoding_, lineEnd_, endingEnd_);
}

UStringRef<IANANamedTextEncoding> FileLineLoop::TextWithEnding() const {
    return UStringRef<IANANamedTextEncoding>(encoding_, lineBegin_, endingEnd_);
}

template <>
AutoUString<UTF8> FileLineLoop::TextWithoutEnding<UTF8>() const {
    return ToUTF8(Line());
}

template <>
AutoUString<UTF8> FileLineLoop::TextWithEnding<UTF8>() const {
    return ToUTF8(TextWithEnding());
}

AutoUString<UTF8> FileLineLoop::ToUTF8(const UStringRef<IANANamedTextEncoding>& text) const {
    if (characterSet_->IsUTF8()) {
        const UStringRef<UTF8> bytes(text.begin(), text.end());
        if (!unchecked_) {
            const CharacterSetResult valid = ValidateEncoding(bytes);
            if (valid.IsFailure()) ThrowLabelled(valid);
        }
        return MakeUString(bytes);
    }
    AutoUString<UTF8> out;
    const CharacterSetResult converted = characterSet_->ConvertToUTF8(text, out);
    if (converted.IsFailure() && !unchecked_) ThrowLabelled(converted);
    return out;
}

AutoUString<IANANamedTextEncoding> FileLineLoop::FromUTF8(const UStringRef<UTF8>& text) const {
    AutoUString<IANANamedTextEncoding> out;
    const CharacterSetResult converted = characterSet_->ConvertFromUTF8(text, out);
    if (converted.IsFailure() && !unchecked_) ThrowLabelled(converted);
    // Converters of the byte-order-neutral "UTF-16" and "UTF-32" write a mark first.
    const UStringRef<IANANamedTextEncoding> behindMark =
        BomEater(ConstData(out.begin(), out.end()), encoding_);
    if (behindMark.begin() == out.begin()) return out;
    return MakeUString(
        UStringRef<IANANamedTextEncoding>(encoding_, behindMark.begin(), behindMark.end()));
}
