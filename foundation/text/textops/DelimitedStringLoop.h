// Walking the items of a text split at a delimiter byte: the current item is the text up to the
// first delimiter, and stepping on drops that item and its delimiter. Used for ';'-separated
// setting lists (relay lists, affiliation groups, subnet lists).
#pragma once

#include <string>
#include <string_view>

class DelimitedStringLoop {
public:
    DelimitedStringLoop() = default;

    // The text to walk; StartCommon follows.
    void SetText(std::string_view text) { text_ = std::string(text); }
    const std::string& Text() const { return text_; }
    // Stores the delimiter; an empty text becomes `defaultText`.
    void StartCommon(char delimiter, std::string_view defaultText);
    // The text up to the first delimiter (all of it without one), trailing ASCII white space
    // removed.
    std::string GetStringItem() const;
    // Drops everything up to and including the first delimiter and trims ASCII white space from
    // what remains; without a delimiter the text becomes empty. Answers whether an item remains.
    bool Next();
    // No item remains.
    bool IsExhausted() const { return text_.empty(); }

private:
    std::string text_;
    char delimiter_ = ';';
};
