// Running a byte stream through a filter. Each filter call gets a fresh 1024-byte output window
// on the stack and its output is passed on before the next call.
#include "foundation/text/streams/DataFilterer.h"

#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/StringReceiver.h"
#include "foundation/text/streams/TextEncodingDataLabeller.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <cstdint>

namespace {

// Pushes a stream through a filter to a receiver in bounded pieces. A target must be bound first,
// or each stream step throws. Receive loops until the input is used up, ReceiveEnd drains what the
// filter kept, and the free functions run a whole stream through a temporary filterer.
constexpr std::size_t scratchSize = 1024;

} // namespace

DataReceiver& DataFilterer::operator()(DataReceiver& target, DataFilter& filter) {
    target_ = &target;
    filter_ = &filter;
    return *this;
}

void DataFilterer::Start() {
    Target().Start();
}

void DataFilterer::Receive(ConstData bytes) {
    DataReceiver& target = Target();
    DataFilter& filter = Filter();
    std::uint8_t scratch[scratchSize];
    ConstBuffer input(bytes);
    while (!input.IsEmpty()) {
        const std::uint32_t unread = input.Size();
        Buffer output(Data(scratch, sizeof scratch));
        filter(input, output);
        // This view points into `scratch`, which the next round overwrites, so the target has to
        // use or copy the bytes before its Receive returns.
        const ConstData written(scratch, output.Cursor());
        target.Receive(written);
        // Either kind of progress is enough: a filter may take input and hold it back, or write
        // kept output without taking more.
        if (written.IsEmpty() && input.Size() == unread) throw DataFilterStalled();
    }
}

void DataFilterer::ReceiveEnd() {
    DataReceiver& target = Target();
    DataFilter& filter = Filter();
    std::uint8_t scratch[scratchSize];
    while (!filter.Flushed()) {
        Buffer output(Data(scratch, sizeof scratch));
        filter.Flush(output);
        const ConstData written(scratch, output.Cursor());
        target.Receive(written);
        // An empty flush is fine when it is the one that leaves the filter flushed.
        if (written.IsEmpty() && !filter.Flushed()) throw DataFilterStalled();
    }
    // Comes last so that the flushed bytes reach the target before its stream ends.
    target.ReceiveEnd();
}

DataReceiver& DataFilterer::Target() const {
    if (!target_) throw StreamTargetNotSet();
    return *target_;
}

DataFilter& DataFilterer::Filter() const {
    if (!filter_) throw StreamTargetNotSet();
    return *filter_;
}

void StartReceiveAndEnd(DataReceiver& receiver, ConstData bytes, DataFilter& filter) {
    DataFilterer filterer;
    StartReceiveAndEnd(filterer(receiver, filter), bytes);
}

void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces, DataFilter& filter) {
    DataFilterer filterer;
    StartReceiveAndEnd(filterer(receiver, filter), pieces);
}

std::string ApplyFilter(ConstData bytes, DataFilter& filter) {
    std::string result;
    StringReceiver collector(result);
    StartReceiveAndEnd(collector, bytes, filter);
    return result;
}

AutoUString<UTF8> ApplyFilter(const UStringRef<UTF8>& text, DataFilter& filter) {
    UStringBuilder<UTF8> builder;
    TextEncodingDataLabeller<UTF8> labeller(builder);
    StartReceiveAndEnd(labeller, ConstData(text.begin(), text.end()), filter);
    return builder.Finish();
}
