// The line transcoder: conversion per line, and the error line for a line it cannot convert.
#include "agent/eval/context/LineTranscoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Collects lines as text, "|" at each break and "$" at the end.
class Collect : public LineReceiver {
public:
    using LineReceiver::Receive;
    void Start(std::uint64_t) override { text += "^"; }
    void Receive(ConstData bytes) override { text.append(bytes.begin(), bytes.end()); }
    void ReceiveLineBreak(Range<std::uint64_t>) override { text += "|"; }
    void ReceiveEnd(std::uint64_t) override { text += "$"; }
    std::string text;
};

// Holds just the address and length taken from `text`. In Feed the argument is a temporary string,
// which lives until the Receive call it is passed to has returned.
ConstData Bytes(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return ConstData(bytes, bytes + text.size());
}

// Splits the line after its first byte, so the transcoder has to join two pieces before it
// converts. `line` needs at least one byte, as substr(1) throws on an empty string; an empty line
// is fed as a bare break instead.
void Feed(LineTranscoder& transcoder, const std::string& line, bool breakAfter = true) {
    transcoder.Receive(Bytes(line.substr(0, 1)));
    transcoder.Receive(Bytes(line.substr(1)));
    if (breakAfter) transcoder.ReceiveLineBreak({});
}

TEST(LineTranscoder, ConvertsEachLineAndEndsABufferedLastLine) {
    Collect out;
    LineTranscoder transcoder(out, "ISO-8859-1", "UTF-8", true);
    transcoder.Start(0);
    Feed(transcoder, "A: caf\xE9");
    transcoder.ReceiveLineBreak({}); // an empty line passes as a break
    Feed(transcoder, "last", false);
    transcoder.ReceiveEnd(0);
    // The byte E9 becomes the two bytes C3 A9, and "last" gets a break although none was fed.
    EXPECT_EQ(out.text, "^A: caf\xC3\xA9||last|$");
}

TEST(LineTranscoder, ALineThatCannotBeConvertedBecomesAnErrorOrNothing) {
    for (const bool showErrors : {true, false}) {
        Collect out;
        LineTranscoder transcoder(out, "UTF-8", "US-ASCII", showErrors);
        transcoder.Start(0);
        Feed(transcoder, "ok");
        Feed(transcoder, "A: caf\xC3\xA9");
        Feed(transcoder, "after");
        transcoder.ReceiveEnd(0);
        if (showErrors) {
            // rfind from position 0 can match at the start alone, so this tests a prefix and
            // leaves the reason after the dash open.
            EXPECT_EQ(out.text.rfind("^ok|E: Transcoding error - ", 0), 0u) << out.text;
            EXPECT_EQ(out.text.substr(out.text.size() - 8), "|after|$");
        } else {
            // The failed line loses its text but keeps its break, hence two bars.
            EXPECT_EQ(out.text, "^ok||after|$");
        }
    }
}

} // namespace
