// UnixPlatform::FileLocation: construction by the trailing-slash rule, comparison of path bytes,
// and the UTF-8, display and system-call renderings of a path.
#include "foundation/filelocation/UnixFileLocation.h"

#include "foundation/bytes/ConstData.h"
#include "foundation/filelocation/BadFileNameError.h"
#include "foundation/filelocation/UnrepresentableBinaryString.h"
#include "foundation/transcoding/LocalString.h"
#include "foundation/transcoding/UnixLocal8Bit.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// A path longer than one byte loses one trailing '/'.
void DropTrailingSlash(AutoUString<UTF8>& path) {
    const std::size_t length = path.SizeInUnits();
    if (length > 1 && path.begin()[length - 1] == '/') path.erase(length - 1, 1);
}

// The same bytes viewed as the other 8-bit encoding; both have byte units.
UStringRef<UTF8> AsUTF8(UStringRef<Binary8Bit> bytes) {
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

UStringRef<Binary8Bit> AsBinary(UStringRef<UTF8> text) {
    return UStringRef<Binary8Bit>(text.begin(), text.end());
}

// The form a UTF-8 lead byte announces: the length of the sequence, the value bits of the lead
// and the smallest value that needs this length. Length 0 for a byte that cannot lead.
struct LeadForm {
    std::size_t length;
    std::uint32_t bits;
    std::uint32_t smallest;
};

LeadForm FormOf(std::uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return {2, lead & 0x1Fu, 0x80};
    if ((lead & 0xF0) == 0xE0) return {3, lead & 0x0Fu, 0x800};
    if ((lead & 0xF8) == 0xF0) return {4, lead & 0x07u, 0x10000};
    return {0, 0, 0};
}

// Whether the bytes are well-formed UTF-8 (RFC 3629; the empty text is). Stricter than the
// transcoders: an overlong form (C0 AF for '/'), an encoded surrogate or a value beyond U+10FFFF
// is not UTF-8, so that the text of a binary path never decodes to characters its bytes do not
// show.
bool IsUTF8(UStringRef<Binary8Bit> bytes) {
    const std::uint8_t* p = bytes.begin();
    const std::uint8_t* const end = p + bytes.SizeInUnits();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const LeadForm form = FormOf(*p);
        if (form.length == 0 || static_cast<std::size_t>(end - p) < form.length) return false;
        std::uint32_t value = form.bits;
        for (std::size_t i = 1; i < form.length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            value = (value << 6) | (p[i] & 0x3Fu);
        }
        if (value < form.smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += form.length;
    }
    return true;
}

// Two lower-case hexadecimal digits for each byte, high nibble first.
AutoUString<UTF8> HexOf(UStringRef<Binary8Bit> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    UStringBody<UTF8> body(UTF8{}, 2 * bytes.SizeInUnits(), UStringBody<UTF8>::inlineUnits);
    std::uint8_t* out = body.Get();
    for (const std::uint8_t byte : bytes) {
        *out++ = static_cast<std::uint8_t>(digits[byte >> 4]);
        *out++ = static_cast<std::uint8_t>(digits[byte & 0x0F]);
    }
    return AutoUString<UTF8>(std::move(body));
}

void RequireNoNul(UStringRef<Binary8Bit> bytes) {
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) throw BadFileNameError();
}

} // namespace

namespace UnixPlatform {

FileLocation::FileLocation(const UStringRef<UTF8>& path) : FileLocation(MakeUString(path)) {}

FileLocation::FileLocation(AutoUString<UTF8>& path) {
    DropTrailingSlash(path);
    static_cast<AutoUString<UTF8>&>(utf8Path_) = path;
}

FileLocation::FileLocation(AutoUString<UTF8>&& path) : FileLocation(path) {}

FileLocation::FileLocation(const char* localPath) {
    AutoUString<UTF8> path = ToUTF8(EncodingCast<UStringRef<Local8Bit>>(localPath));
    static_cast<AutoUString<UTF8>&>(utf8Path_) = path;
}

FileLocation::FileLocation(const UStringRef<Binary8Bit>& path) : binaryPath_(path) {}

FileLocation::FileLocation(FileLocation&& other) noexcept
    : utf8Path_(std::move(other.utf8Path_)), binaryPath_(std::move(other.binaryPath_)),
      binaryNameOffset_(std::exchange(other.binaryNameOffset_, 0)),
      encoding_(std::move(other.encoding_)) {
    other.encoding_.Clear();
}

FileLocation& FileLocation::operator=(FileLocation&& other) noexcept {
    if (&other == this) return *this;
    utf8Path_ = std::move(other.utf8Path_);
    binaryPath_ = std::move(other.binaryPath_);
    binaryNameOffset_ = std::exchange(other.binaryNameOffset_, 0);
    encoding_ = std::move(other.encoding_);
    other.encoding_.Clear();
    return *this;
}

UStringRef<UTF8> FileLocation::PathRef() const {
    if (!IsBinary()) return utf8Path_.Ref();
    if (!IsUTF8(binaryPath_.Ref())) throw UnrepresentableBinaryStringU8();
    return AsUTF8(binaryPath_.Ref());
}

UStringRef<Binary8Bit> FileLocation::BinaryPathRef() const noexcept {
    return IsBinary() ? binaryPath_.Ref() : AsBinary(utf8Path_.Ref());
}

AutoUString<UTF8> FileLocation::GetDisplayPath() const {
    if (!IsBinary()) return MakeUString(utf8Path_.Ref());
    const UStringRef<Binary8Bit> bytes = binaryPath_.Ref();
    AutoUString<UTF8> shown = HexOf(bytes);
    if (IsUTF8(bytes)) {
        shown += U8(" (UTF8: ");
        shown += AsUTF8(bytes);
        shown += U8(")");
    }
    return shown;
}

AutoNullTerminated<Local8Bit> FileLocation::LibPath() const {
    RequireNoNul(BinaryPathRef());
    if (IsBinary()) return MakeBinaryLocalString(binaryPath_.Ref());
    return MakeLocalString(utf8Path_.Ref());
}

int FileLocation::Compare(const FileLocation& other) const noexcept {
    const UStringRef<Binary8Bit> mine = BinaryPathRef();
    const UStringRef<Binary8Bit> theirs = other.BinaryPathRef();
    const long order =
        ::Compare(ConstData(mine.begin(), mine.end()), ConstData(theirs.begin(), theirs.end()));
    return (order > 0) - (order < 0);
}

} // namespace UnixPlatform
