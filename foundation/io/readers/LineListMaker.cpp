// Collecting the lines of a stream into a list.
#include "foundation/io/readers/LineListMaker.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

// Received text gathers in one open line, and a line break or the end of the stream moves it into
// the caller's list, which is held by pointer and must outlive the stream.
LineReceiver& LineListMaker::operator()(std::vector<CopiedUString<UTF8>>& lines) {
    lines_ = &lines;
    return *this;
}

void LineListMaker::Start(std::uint64_t) {
    Lines().clear();
    line_ = UStringRef<UTF8>();
}

void LineListMaker::Receive(ConstData text) {
    Receive(UStringRef<UTF8>(text.begin(), text.end()));
}

void LineListMaker::Receive(const UStringRef<UTF8>& text) {
    // Called only for its throw when no list is bound.
    Lines();
    line_ += text;
}

void LineListMaker::ReceiveLineBreak(Range<std::uint64_t>) {
    CloseLine();
}

void LineListMaker::ReceiveEnd(std::uint64_t) {
    CloseLine();
}

std::vector<CopiedUString<UTF8>>& LineListMaker::Lines() const {
    if (!lines_) throw StreamTargetNotSet();
    return *lines_;
}

void LineListMaker::CloseLine() {
    Lines().push_back(std::move(line_));
    // The next line starts from a fresh string, whatever the move left behind.
    line_ = CopiedUString<UTF8>();
}
