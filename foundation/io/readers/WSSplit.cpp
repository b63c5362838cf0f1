// Collecting the tokens of a splitter.
#include "foundation/io/readers/WSSplit.h"

#include <utility>

namespace WSSplit {

// The splitting overloads all end in the one that fills a vector from a pointer range, drawing
// tokens from a CharPtrSplitter until an empty one comes.
bool isspaceWrapper(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void predicateSplit(const char* first, const char* last, std::vector<std::string>& tokens,
                    const Predicate& predicate) {
    // The text must not be an element of `tokens`, since its characters are read after this.
    tokens.clear();
    CharPtrSplitter splitter(first, last, predicate);
    // Separators are skipped before a token is taken, so an empty one can only mean the end: " a b
    // " gives "a", "b", then "".
    for (std::string token = splitter.nextToken(); !token.empty(); token = splitter.nextToken())
        tokens.push_back(std::move(token));
}

void predicateSplit(const std::string& text, std::vector<std::string>& tokens,
                    const Predicate& predicate) {
    predicateSplit(text.data(), text.data() + text.size(), tokens, predicate);
}

std::vector<std::string> predicateSplit(const char* first, const char* last,
                                        const Predicate& predicate) {
    std::vector<std::string> tokens;
    predicateSplit(first, last, tokens, predicate);
    return tokens;
}

std::vector<std::string> predicateSplit(const std::string& text, const Predicate& predicate) {
    return predicateSplit(text.data(), text.data() + text.size(), predicate);
}

} // namespace WSSplit
