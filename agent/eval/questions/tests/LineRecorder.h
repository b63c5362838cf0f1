// Test support: a LineReceiver that keeps what it is given as text, with "\n" for each line
// break, and the pieces one by one; and a helper that feeds text to a receiver line by line.
#pragma once

#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LineRecorder : public LineReceiver {
public:
    void Start(std::uint64_t) override { ++starts; }
    void Receive(ConstData text) override {
        pieces.emplace_back(reinterpret_cast<const char*>(text.begin()), text.Size());
        this->text += pieces.back();
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t>) override { text += '\n'; }
    void ReceiveEnd(std::uint64_t) override { ++ends; }

    std::string text;
    std::vector<std::string> pieces;
    int starts = 0;
    int ends = 0;
};

inline ConstData Bytes(std::string_view text) {
    return ConstData(text);
}

// Each "\n"-ended line of `text` as one Receive (skipped when empty) and one line break; a last
// line without "\n" gets no line break.
inline void FeedLines(LineReceiver& receiver, std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) receiver.Receive(Bytes(line));
        if (end == std::string_view::npos) return;
        receiver.ReceiveLineBreak({0, 1});
        text.remove_prefix(end + 1);
    }
}
