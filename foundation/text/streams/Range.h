// Range<T>: a half-open pair of positions in a stream, `first` (the first position inside) and
// `second` (the position just behind the last). Lexers hand Range<std::uint32_t> byte ranges to
// their acceptors; line splitters and file readers use Range<std::uint64_t>.
#pragma once

template <class T>
struct Range {
    T first{};
    T second{};

    // The number of positions covered; 0 when `second` is not behind `first`.
    constexpr T Size() const { return first < second ? T(second - first) : T(0); }
    constexpr bool IsEmpty() const { return !(first < second); }

    friend constexpr bool operator==(const Range&, const Range&) = default;
};
