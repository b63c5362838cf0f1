// LineTranscoder: a line filter that converts each line from one character set to another
// before passing it on. A line that cannot be converted is replaced by an "E: Transcoding
// error - " line (or dropped when errors are not shown); its line break still passes.
#pragma once

#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/streams/LineReceiver.h"

#include <string>
#include <vector>

class LineTranscoder : public LineReceiver {
public:
    using LineReceiver::Receive;

    // Both sets stop at a character they cannot convert. Throws ICUResult for a set that cannot
    // be opened.
    LineTranscoder(LineReceiver& downstream, const std::string& sourceEncoding,
                   const std::string& targetEncoding, bool showErrors);

    void Start(std::uint64_t position) override;
    void Receive(ConstData bytes) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // A buffered last line is converted and passed as if a line break had come.
    void ReceiveEnd(std::uint64_t position) override;

private:
    void FlushLine();

    LineReceiver& downstream;
    CharacterSet source;
    CharacterSet target;
    std::string sourceName;
    std::string targetName;
    bool showErrors;
    std::vector<std::uint8_t> line;
};
