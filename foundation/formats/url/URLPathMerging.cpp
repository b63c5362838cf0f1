// Path merging and dot-segment removal.
#include "foundation/formats/url/URLPathMerging.h"

#include "foundation/text/textops/TextBuilding.h"

#include <algorithm>

namespace {

using Text = UStringRef<UTF8>;

bool Is(Text text, Text expected) {
    return text.SizeInUnits() == expected.SizeInUnits() &&
           std::equal(text.begin(), text.end(), expected.begin());
}

bool Begins(Text text, Text prefix) {
    return text.SizeInUnits() >= prefix.SizeInUnits() &&
           std::equal(prefix.begin(), prefix.end(), text.begin());
}

// The first component of `path` as a view (see FirstURLPathComponent).
Text FirstComponentOf(Text path) {
    if (path.IsEmpty()) return path;
    const auto* end = std::find(path.begin() + (path.begin()[0] == '/' ? 1 : 0), path.end(), '/');
    return Text(path.begin(), end);
}

// The last '/' of `text`, or null.
const std::uint8_t* LastSlash(Text text) {
    for (const std::uint8_t* p = text.end(); p != text.begin(); --p)
        if (p[-1] == '/') return p - 1;
    return nullptr;
}

} // namespace

CopiedURLPath MergePaths(const URLInfo& base, const URLInfo& reference) {
    const Text referencePath = reference.HasPath() ? reference.Path().UText() : Text();
    if (base.HasAuthority() && !base.HasPath()) return CopiedURLPath(U8("/") + referencePath);
    if (base.HasPath()) {
        const Text basePath = base.Path().UText();
        if (const std::uint8_t* lastSlash = LastSlash(basePath))
            return CopiedURLPath(Text(basePath.begin(), lastSlash + 1) + referencePath);
    }
    return CopiedURLPath(referencePath);
}

CopiedURLPath RemoveDotSegments(URLPath path) {
    Text input = path.UText();
    CopiedUString<UTF8> output;
    const auto dropFront = [&input](std::size_t count) {
        input = Text(input.begin() + count, input.end());
    };
    while (!input.IsEmpty()) {
        if (Begins(input, U8("../"))) {
            dropFront(3);
        } else if (Begins(input, U8("./"))) {
            dropFront(2);
        } else if (Begins(input, U8("/./"))) {
            dropFront(2);
        } else if (Is(input, U8("/."))) {
            input = U8("/");
        } else if (Begins(input, U8("/../"))) {
            dropFront(3);
            RemoveLastURLPathSegment(output);
        } else if (Is(input, U8("/.."))) {
            input = U8("/");
            RemoveLastURLPathSegment(output);
        } else if (Is(input, U8("..")) || Is(input, U8("."))) {
            break;
        } else {
            const Text first = FirstComponentOf(input);
            output += first;
            dropFront(first.SizeInUnits());
        }
    }
    return CopiedURLPath(output.Ref());
}

void RemoveLastURLPathSegment(CopiedUString<UTF8>& path) {
    if (path.IsEmpty()) return;
    if (path.end()[-1] == '/') path.erase(path.SizeInUnits() - 1);
    const std::uint8_t* lastSlash = LastSlash(path.Ref());
    path.erase(lastSlash ? static_cast<std::size_t>(lastSlash - path.begin()) : 0);
}

AutoUString<UTF8> FirstURLPathComponent(const UStringRef<UTF8>& path) {
    return MakeUString(FirstComponentOf(path));
}
