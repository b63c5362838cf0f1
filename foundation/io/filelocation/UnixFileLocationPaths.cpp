// The path algebra of UnixPlatform::FileLocation: child, binary child, parent, last name and the
// root test. Nothing here reads the file system, and nothing is normalised beyond dropping the
// outer slashes of a child name.
#include "foundation/io/filelocation/UnixFileLocation.h"

#include "foundation/io/filelocation/BinaryManipulationNotSupported.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileLocationErrors.h"
#include "foundation/io/filelocation/PathBytes.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

constexpr std::uint8_t slash = '/';

// `bytes` without its leading and trailing '/'.
template <class E>
UStringRef<E> WithoutOuterSlashes(UStringRef<E> bytes) {
    // Only the two pointers move, so the result is a view into the caller's bytes and lives no
    // longer than they do. "//b//" becomes "b" and "b/c" keeps its inner slash.
    const auto* first = bytes.begin();
    const auto* last = bytes.end();
    while (first < last && *first == slash)
        ++first;
    // A name of slashes alone is used up by the first loop; `first < last` then stops the read of
    // last[-1] and the result is empty.
    while (first < last && last[-1] == slash)
        --last;
    return UStringRef<E>(first, last);
}

template <class E>
bool EndsWithSlash(UStringRef<E> bytes) {
    // The emptiness test has to come first, as an empty view has no last unit to read.
    return !bytes.IsEmpty() && bytes.end()[-1] == slash;
}

// The index of the last '/' in `bytes`, or npos.
constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

std::size_t LastSlash(UStringRef<Binary8Bit> bytes) {
    // `i` is one more than the index looked at, so the unsigned counter can end at 0 without
    // wrapping. "/a/b" has 4 units and gives 2.
    for (std::size_t i = bytes.SizeInUnits(); i > 0; --i)
        if (bytes.begin()[i - 1] == slash) return i - 1;
    return npos;
}

// Where a child begins in a binary path whose child offset is known.
std::size_t OffsetOf(std::int32_t offset) {
    return static_cast<std::size_t>(offset);
}

} // namespace

namespace UnixPlatform {

FileLocation::FileLocation(const FileLocation& parent, const UStringRef<UTF8>& child)
    : FileLocation(parent.Child(child)) {}

FileLocation::FileLocation(const FileLocation& parent, const UStringRef<Binary8Bit>& child)
    : FileLocation(CreateBinaryLocation(parent, child)) {}

FileLocation FileLocation::Binary(UStringRef<Binary8Bit> path, std::int32_t nameOffset) {
    FileLocation location(path);
    // An offset of 0 means that no split is recorded; Parent and Name then look for the last '/'.
    location.binaryNameOffset_ = location.IsEmpty() ? 0 : nameOffset;
    return location;
}

// Sets the member directly, because the UTF-8 constructor would drop a trailing slash. The parent
// of "/a//b" is "/a/" and must keep its slash.
FileLocation FileLocation::Exactly(UStringRef<UTF8> path) {
    FileLocation location;
    location.utf8Path_ = path;
    return location;
}

void FileLocation::RequireNonEmpty() const {
    if (IsEmpty()) throw EmptyFileLocationError();
}

FileLocation FileLocation::Child(const UStringRef<UTF8>& name) const {
    if (IsBinary()) return CreateBinaryLocation(*this, AsBinary(name));
    RequireNonEmpty();
    const UStringRef<UTF8> inner = WithoutOuterSlashes(name);
    FileLocation child = Exactly(utf8Path_.Ref());
    if (!inner.IsEmpty()) {
        // Keeps "/" plus "x" at "/x" instead of "//x".
        if (!EndsWithSlash(utf8Path_.Ref())) child.utf8Path_ += slash;
        child.utf8Path_ += inner;
    }
    // Exactly starts from a default location, so the encoding must be carried over here.
    child.encoding_ = encoding_;
    return child;
}

FileLocation FileLocation::CreateBinaryLocation(const FileLocation& parent,
                                                const UStringRef<Binary8Bit>& child) {
    parent.RequireNonEmpty();
    const UStringRef<Binary8Bit> base = parent.BinaryPathRef();
    const UStringRef<Binary8Bit> inner = WithoutOuterSlashes(child);
    // With nothing to append, the result is the parent's bytes as a binary location without a
    // recorded split: "/tmp" plus "//" has the parent "/".
    if (inner.IsEmpty()) return Binary(base, 0);
    // The offset is at most the size of the base, so this bound keeps the narrowing cast at the
    // end lossless.
    if (base.SizeInUnits() + inner.SizeInUnits() >
        static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw DataOverflow();
    CopiedUString<Binary8Bit> path(base);
    std::size_t offset = base.SizeInUnits();
    // The offset names the separating '/', not the child's first byte. "/data" plus "a/b" records
    // 5, the slash added here; "/d/" plus "x" records 2, the slash already there.
    if (EndsWithSlash(base))
        --offset;
    else
        path += slash;
    path += inner;
    return Binary(path.Ref(), static_cast<std::int32_t>(offset));
}

FileLocation FileLocation::Parent() const {
    // IsRoot throws EmptyFileLocationError for an empty location, so this line refuses that case
    // too.
    if (IsRoot()) throw RootHasNoParent(::FileLocation(*this), 0);
    if (IsBinary() && binaryNameOffset_ >= 1) {
        const UStringRef<Binary8Bit> path = binaryPath_.Ref();
        if (OffsetOf(binaryNameOffset_) >= path.SizeInUnits())
            throw BinaryManipulationNotSupported();
        // The parent gets offset 0: the recorded split serves one step up, and the next Parent
        // call goes by the last '/'.
        return Binary(path.Middle(0, OffsetOf(binaryNameOffset_)), 0);
    }
    const UStringRef<Binary8Bit> path = BinaryPathRef();
    const std::size_t last = LastSlash(path);
    if (last == npos) throw InvalidFileLocation(::FileLocation(*this), 0);
    // Cutting "/a" at index 0 would leave an empty path, so the root is returned instead.
    if (last == 0) return FileLocation(U8("/"));
    if (IsBinary()) return Binary(path.Middle(0, last), 0);
    return Exactly(utf8Path_.Ref().Middle(0, last));
}

FileName FileLocation::Name() const {
    if (IsEmpty()) return FileName();
    const UStringRef<Binary8Bit> path = BinaryPathRef();
    std::size_t start = 0;
    if (IsBinary() && binaryNameOffset_ >= 1) {
        // Steps over the separating '/' that the offset names.
        start = OffsetOf(binaryNameOffset_) + 1;
        if (start >= path.SizeInUnits()) throw BinaryManipulationNotSupported();
    } else {
        const std::size_t last = LastSlash(path);
        // Without any '/' the whole path is the name; a path that ends in '/', the root included,
        // gives an empty one.
        start = last == npos ? 0 : last + 1;
    }
    if (IsBinary()) return FileName(path.Middle(start, path.SizeInUnits()));
    return FileName(utf8Path_.Ref().Middle(start, path.SizeInUnits()));
}

bool FileLocation::IsRoot() const {
    RequireNonEmpty();
    const UStringRef<Binary8Bit> path = BinaryPathRef();
    return path.SizeInUnits() == 1 && path.begin()[0] == slash;
}

} // namespace UnixPlatform
