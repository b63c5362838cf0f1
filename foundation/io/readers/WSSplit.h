// WSSplit: splitting text into tokens separated by runs of characters that a predicate selects,
// usually white space. Leading, trailing and repeated separators produce no empty tokens.
//
//     WSSplit::predicateSplit("  a \t b  ", WSSplit::isspaceWrapper)   -> {"a", "b"}
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace WSSplit {

// What separates tokens.
using Predicate = std::function<bool(char)>;

// The C library's white space in the C locale: space, tab, line feed, vertical tab, form feed and
// carriage return.
bool isspaceWrapper(char c);

// A cursor over first .. last that hands out one token at a time.
template <class Iterator>
class Splitter {
public:
    Splitter() = default;
    Splitter(Iterator first, Iterator last, Predicate predicate) {
        init(first, last, std::move(predicate));
    }

    void init(Iterator first, Iterator last, Predicate predicate) {
        predicate_ = std::move(predicate);
        position_ = first;
        end_ = last;
        tokenStart_ = first;
    }

    // The next token: the characters after any separators up to the next separator or the end.
    // Empty once the range holds no more tokens.
    std::string nextToken() {
        while (position_ != end_ && predicate_(*position_))
            ++position_;
        tokenStart_ = position_;
        while (position_ != end_ && !predicate_(*position_))
            ++position_;
        return std::string(tokenStart_, position_);
    }

private:
    Predicate predicate_;
    Iterator end_{};
    Iterator tokenStart_{};
    Iterator position_{};
};

using CharPtrSplitter = Splitter<const char*>;

// The tokens of first .. last (or of `text`), replacing the contents of `tokens`.
void predicateSplit(const char* first, const char* last, std::vector<std::string>& tokens,
                    const Predicate& predicate);
void predicateSplit(const std::string& text, std::vector<std::string>& tokens,
                    const Predicate& predicate);
// The same, returning the tokens.
std::vector<std::string> predicateSplit(const char* first, const char* last,
                                        const Predicate& predicate);
std::vector<std::string> predicateSplit(const std::string& text, const Predicate& predicate);

} // namespace WSSplit
