// URL paths: the view URLPath and its owned copy CopiedURLPath, the component URLPathComponent
// (a name and optional parameters), the loop URLPathLoop that walks the components forwards or
// backwards, and the functions that pick components. A path is a run of components separated by
// '/'; it is absolute when it begins with '/', and its relative part is the path without that
// first '/'. Every '/' separates two components: "a//b" walks "a", "" and "b", "a/" walks "a" and
// "", while "" and "/" walk nothing. Paths stay in encoded form throughout.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLEncodedData.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class URL;

// A component asked for by position does not exist.
class NoSuchURLPathComponent : public DebuggableException {};

class URLPath {
public:
    URLPath() = default;
    // The view must not outlive the text. An inverted range is empty.
    URLPath(const std::uint8_t* begin, const std::uint8_t* end)
        : begin_(begin), end_(end < begin ? begin : end) {}
    explicit URLPath(const UStringRef<UTF8>& text) : URLPath(text.begin(), text.end()) {}

    const std::uint8_t* begin() const { return begin_; }
    const std::uint8_t* end() const { return end_; }
    bool IsEmpty() const { return begin_ == end_; }
    UStringRef<UTF8> UText() const { return UStringRef<UTF8>(begin_, end_); }

    // Not empty and beginning with '/'.
    bool IsAbsolute() const { return !IsEmpty() && *begin_ == '/'; }
    // The path without its first '/' when absolute; otherwise the whole path.
    URLPath RelativePart() const { return URLPath(begin_ + (IsAbsolute() ? 1 : 0), end_); }

    // A URL whose text is this path's text, unchecked.
    ::URL URL() const;

private:
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

// Equal texts are equal. Otherwise both must be absolute or both relative, and their components,
// walked together from the start, must be equal one by one (URLPathComponent's equality) and run
// out together. So "/a%20b" equals "/a b", while "/a%2Fb" (one component) and "/a/b" differ.
bool operator==(const URLPath& a, const URLPath& b);

class CopiedURLPath {
public:
    CopiedURLPath() = default;
    explicit CopiedURLPath(const UStringRef<UTF8>& text) : text_(text) {}
    explicit CopiedURLPath(const URLPath& path) : text_(path.UText()) {}
    explicit CopiedURLPath(AutoUString<UTF8>&& text) : text_(text.Ref()) {}

    // A view of the text, valid while this path lives unchanged.
    URLPath Path() const { return URLPath(text_.Ref()); }
    operator URLPath() const { return Path(); }
    UStringRef<UTF8> UText() const { return text_.Ref(); }

    ::URL URL() const;

private:
    CopiedUString<UTF8> text_;
};

class URLPathComponent {
public:
    // The name runs to the first ';' or '?' of the component, the parameters from there (that
    // byte included) to its end. A component never holds '/'.
    constexpr URLPathComponent(const std::uint8_t* begin, const std::uint8_t* end)
        : nameBegin_(begin), nameEnd_(FindParameters(begin, end)), parametersEnd_(end) {}
    explicit URLPathComponent(ConstData text) : URLPathComponent(text.begin(), text.end()) {}
    explicit URLPathComponent(const UStringRef<UTF8>& text)
        : URLPathComponent(text.begin(), text.end()) {}

    const std::uint8_t* begin() const { return nameBegin_; }
    const std::uint8_t* end() const { return parametersEnd_; }
    // The whole component: name and parameters.
    UStringRef<UTF8> UText() const { return UStringRef<UTF8>(nameBegin_, parametersEnd_); }
    URLEncodedData Name() const { return URLEncodedData(nameBegin_, nameEnd_); }
    // The parameters with their leading ';' or '?'; empty when there are none.
    ConstData Parameters() const { return ConstData(nameEnd_, parametersEnd_); }

    // The components "." and "..".
    static const URLPathComponent dot;
    static const URLPathComponent dotDot;

private:
    static constexpr const std::uint8_t* FindParameters(const std::uint8_t* begin,
                                                        const std::uint8_t* end) {
        const std::uint8_t* p = begin;
        while (p < end && *p != ';' && *p != '?')
            ++p;
        return p;
    }

    const std::uint8_t* nameBegin_;
    const std::uint8_t* nameEnd_;
    const std::uint8_t* parametersEnd_;
};

// The names are equal as encoded data (decoded comparison) and the parameters byte for byte: so
// "a%20b" equals "a b", while "x;p=%41" and "x;p=A" differ.
bool operator==(const URLPathComponent& a, const URLPathComponent& b);

// Walks the components of a path's relative part. The path text must outlive the loop.
class URLPathLoop {
public:
    struct AtStart {};
    struct AtEnd {};

    // On the first (last) component; done at once when the relative part is empty.
    URLPathLoop(const URLPath& path, AtStart);
    URLPathLoop(const URLPath& path, AtEnd);

    // To the next (previous) component, or done when there is none; the current component then
    // stays as it was.
    URLPathLoop& operator++();
    URLPathLoop& operator--();

    bool Done() const { return done_; }
    const URLPathComponent& Current() const { return current_; }

private:
    const std::uint8_t* begin_;
    const std::uint8_t* end_;
    URLPathComponent current_;
    bool done_;
};

// When `a` is done, whether `b` is done too; otherwise whether both stand on components that
// begin at the same position. Both loops walk the same text.
bool operator==(const URLPathLoop& a, const URLPathLoop& b);

// The first or last component of the relative part; NoSuchURLPathComponent when it is empty.
URLPathComponent FirstComponent(const URLPath& path);
URLPathComponent LastComponent(const URLPath& path);
// The component with index `n` (0 = the first); NoSuchURLPathComponent when the path has `n`
// components or fewer.
URLPathComponent PathComponent(std::uint32_t n, const URLPath& path);
bool HasPathComponent(std::uint32_t n, const URLPath& path);
