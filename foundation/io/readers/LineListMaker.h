// LineListMaker: a LineReceiver that collects the lines of a stream into a list of strings; every
// line break closes a line, and the end of the stream closes the last one, even when it is
// empty.
//
//     std::vector<CopiedUString<UTF8>> lines;
//     LineListMaker maker;
//     ReadReader(reader, maker(lines));
#pragma once

#include "foundation/text/streams/LineReceiver.h"
#include "foundation/text/strings/CopiedUString.h"

#include <vector>

class LineListMaker : public LineReceiver {
public:
    LineListMaker() = default;

    // Chooses the list that the next stream fills (not owned); returns the maker.
    LineReceiver& operator()(std::vector<CopiedUString<UTF8>>& lines);

    // Empties the list and the line being built. An unbound maker throws StreamTargetNotSet.
    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void Receive(const UStringRef<UTF8>& text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    std::vector<CopiedUString<UTF8>>& Lines() const;
    void CloseLine();

    CopiedUString<UTF8> line_;
    std::vector<CopiedUString<UTF8>>* lines_ = nullptr;
};
