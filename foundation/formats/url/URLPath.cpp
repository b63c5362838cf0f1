// Path components, the component loop and path equality.
#include "foundation/formats/url/URLPath.h"

#include <algorithm>

namespace {

constexpr std::uint8_t dotText[] = {'.', '.'};

// The first '/' at or after `p`, or `end`.
const std::uint8_t* NextSlash(const std::uint8_t* p, const std::uint8_t* end) {
    return std::find(p, end, '/');
}

// The position after the last '/' before `p` and not before `begin`, or `begin`.
const std::uint8_t* AfterPreviousSlash(const std::uint8_t* begin, const std::uint8_t* p) {
    while (p > begin && p[-1] != '/')
        --p;
    return p;
}

// A loop from the start moved on `n` times (done when the path has `n` components or fewer).
URLPathLoop LoopOnComponent(std::uint32_t n, const URLPath& path) {
    URLPathLoop loop(path, URLPathLoop::AtStart());
    for (std::uint32_t i = 0; i < n && !loop.Done(); ++i)
        ++loop;
    return loop;
}

} // namespace

constinit const URLPathComponent URLPathComponent::dot(dotText, dotText + 1);
constinit const URLPathComponent URLPathComponent::dotDot(dotText, dotText + 2);

bool operator==(const URLPathComponent& a, const URLPathComponent& b) {
    return a.Name() == b.Name() && a.Parameters() == b.Parameters();
}

URLPathLoop::URLPathLoop(const URLPath& path, AtStart)
    : begin_(path.RelativePart().begin()), end_(path.RelativePart().end()),
      current_(begin_, NextSlash(begin_, end_)), done_(begin_ == end_) {}

URLPathLoop::URLPathLoop(const URLPath& path, AtEnd)
    : begin_(path.RelativePart().begin()), end_(path.RelativePart().end()),
      current_(AfterPreviousSlash(begin_, end_), end_), done_(begin_ == end_) {}

URLPathLoop& URLPathLoop::operator++() {
    if (done_ || current_.end() == end_) {
        done_ = true;
        return *this;
    }
    const std::uint8_t* next = current_.end() + 1;
    current_ = URLPathComponent(next, NextSlash(next, end_));
    return *this;
}

URLPathLoop& URLPathLoop::operator--() {
    if (done_ || current_.begin() == begin_) {
        done_ = true;
        return *this;
    }
    const std::uint8_t* previousEnd = current_.begin() - 1;
    current_ = URLPathComponent(AfterPreviousSlash(begin_, previousEnd), previousEnd);
    return *this;
}

bool operator==(const URLPathLoop& a, const URLPathLoop& b) {
    if (a.Done()) return b.Done();
    return !b.Done() && a.Current().begin() == b.Current().begin();
}

bool operator==(const URLPath& a, const URLPath& b) {
    if (ConstData(a.begin(), a.end()) == ConstData(b.begin(), b.end())) return true;
    if (a.IsAbsolute() != b.IsAbsolute()) return false;
    URLPathLoop p(a, URLPathLoop::AtStart());
    URLPathLoop q(b, URLPathLoop::AtStart());
    for (; !p.Done() && !q.Done(); ++p, ++q)
        if (!(p.Current() == q.Current())) return false;
    return p.Done() && q.Done();
}

URLPathComponent FirstComponent(const URLPath& path) {
    return PathComponent(0, path);
}

URLPathComponent LastComponent(const URLPath& path) {
    const URLPathLoop loop(path, URLPathLoop::AtEnd());
    if (loop.Done()) throw NoSuchURLPathComponent();
    return loop.Current();
}

URLPathComponent PathComponent(std::uint32_t n, const URLPath& path) {
    const URLPathLoop loop = LoopOnComponent(n, path);
    if (loop.Done()) throw NoSuchURLPathComponent();
    return loop.Current();
}

bool HasPathComponent(std::uint32_t n, const URLPath& path) {
    return !LoopOnComponent(n, path).Done();
}
