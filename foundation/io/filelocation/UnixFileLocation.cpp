// UnixPlatform::FileLocation: construction by the trailing-slash rule, comparison of path bytes,
// and the UTF-8, display and system-call renderings of a path.
#include "foundation/io/filelocation/UnixFileLocation.h"

#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/filelocation/PathBytes.h"
#include "foundation/io/filelocation/PathCompare.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/transcoding/LocalString.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"
#include "foundation/io/filelocation/UnixFileNameText.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// A path longer than one byte loses one trailing '/'.
void DropTrailingSlash(AutoUString<UTF8>& path) {
    const std::size_t length = path.SizeInUnits();
    if (length > 1 && path.begin()[length - 1] == '/') path.erase(length - 1, 1);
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
    AutoUString<UTF8> path = FileNameToUTF8(EncodingCast<UStringRef<Local8Bit>>(localPath));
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
    if (!IsWellFormedUTF8(binaryPath_.Ref())) throw UnrepresentableBinaryStringU8();
    return AsUTF8(binaryPath_.Ref());
}

UStringRef<Binary8Bit> FileLocation::BinaryPathRef() const noexcept {
    return IsBinary() ? binaryPath_.Ref() : AsBinary(utf8Path_.Ref());
}

AutoUString<UTF8> FileLocation::GetDisplayPath() const {
    if (!IsBinary()) return MakeUString(utf8Path_.Ref());
    const UStringRef<Binary8Bit> bytes = binaryPath_.Ref();
    AutoUString<UTF8> shown = HexOf(bytes);
    if (IsWellFormedUTF8(bytes)) {
        shown += U8(" (UTF8: ");
        shown += AsUTF8(bytes);
        shown += U8(")");
    }
    return shown;
}

AutoNullTerminated<Local8Bit> FileLocation::LibPath() const {
    RequireNoNul(BinaryPathRef());
    if (IsBinary()) return MakeBinaryLocalString(binaryPath_.Ref());
    return AutoNullTerminated<Local8Bit>(FileNameToLocal8Bit(utf8Path_.Ref()), false);
}

int FileLocation::Compare(const FileLocation& other) const noexcept {
    return ::Compare<Binary8Bit>(BinaryPathRef(), other.BinaryPathRef());
}

} // namespace UnixPlatform
