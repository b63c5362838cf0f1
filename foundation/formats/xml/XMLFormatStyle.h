// XMLFormatStyle: the layout mode of the XML writers. `Indented` puts start tags (and end tags
// that follow end tags) on new lines indented by one tab per enclosing open element;
// `LineBreaks` makes the same line breaks without tabs; `Compact` (and every mode above it) makes
// none. Every writer of the system uses `Indented`.
#pragma once

#include <cstdint>

class XMLFormatStyle {
public:
    static constexpr std::uint32_t Indented = 0;
    static constexpr std::uint32_t LineBreaks = 1;
    static constexpr std::uint32_t Compact = 2;

    constexpr explicit XMLFormatStyle(std::uint32_t mode = Indented) : mode_(mode) {}

    constexpr std::uint32_t Mode() const noexcept { return mode_; }
    // Line breaks are written (modes 0 and 1).
    constexpr bool BreaksLines() const noexcept { return mode_ < Compact; }
    // Line breaks are followed by tabs (mode 0).
    constexpr bool Indents() const noexcept { return mode_ == Indented; }

private:
    std::uint32_t mode_;
};
