// Child locations: the parent's path, one '/', the name without its outer slashes.
#include "foundation/fileio/FileLocationChild.h"

#include "foundation/fileio/FileLayerErrors.h"
#include "foundation/text/AutoUString.h"

namespace {

// `name` without its leading and trailing '/'.
UStringRef<UTF8> WithoutOuterSlashes(UStringRef<UTF8> name) {
    const auto* first = name.begin();
    const auto* last = name.begin() + name.SizeInUnits();
    while (first < last && *first == '/')
        ++first;
    while (first < last && last[-1] == '/')
        --last;
    return UStringRef<UTF8>(first, last);
}

// `base`, a '/' unless it already ends with one, then `name` (not empty).
template <class E>
AutoUString<E> Joined(UStringRef<E> base, UStringRef<E> name) {
    AutoUString<E> path = MakeUString(base);
    const bool endsWithSlash = !base.IsEmpty() && base.begin()[base.SizeInUnits() - 1] == '/';
    if (!endsWithSlash) {
        static const typename E::Unit slash[] = {'/'};
        path += UStringRef<E>(slash, slash + 1);
    }
    path += name;
    return path;
}

} // namespace

FileLocation ChildLocation(const FileLocation& parent, const UStringRef<UTF8>& name) {
    RequireNonEmpty(parent);
    const UStringRef<UTF8> inner = WithoutOuterSlashes(name);
    if (inner.IsEmpty()) return parent;
    if (parent.IsBinary()) {
        const UStringRef<Binary8Bit> bytes(inner.begin(), inner.end());
        AutoUString<Binary8Bit> path = Joined(parent.BinaryPathRef(), bytes);
        return FileLocation(UnixPlatform::FileLocation(path.Ref()));
    }
    FileLocation child(Joined(parent.PathRef(), inner));
    child.SetEncoding(parent.Encoding());
    return child;
}

void RequireNonEmpty(const FileLocation& location) {
    if (location.IsEmpty()) throw EmptyFileLocationError();
}
