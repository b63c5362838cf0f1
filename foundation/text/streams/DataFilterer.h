// DataFilterer: a DataReceiver that runs the stream through a DataFilter on its way to a target
// receiver. The filter's output reaches the target in pieces of at most 1024 bytes, one per
// filter call; what the filter holds back is flushed at the end of the stream. With it,
// StartReceiveAndEnd and ApplyFilter send whole byte sequences through a filter.
#pragma once

#include "foundation/core/bytes/DataFilter.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/strings/AutoUString.h"

#include <string>

// A filter call neither consumed input nor wrote output (or a Flush wrote nothing while the
// filter still reported pending output): feeding it again would never end.
class DataFilterStalled : public DebuggableException {};

class DataFilterer : public DataReceiver {
public:
    DataFilterer() = default;

    // Binds the target and the filter (owning neither) and returns the filterer as the receiver
    // to feed. The filter is not reset: a filter used for a second stream must be fresh or reset
    // by its owner.
    DataReceiver& operator()(DataReceiver& target, DataFilter& filter);

    // The target's Start.
    void Start() override;
    // Filters the bytes, passing each call's output on (also when it is empty). Empty input calls
    // neither the filter nor the target.
    void Receive(ConstData bytes) override;
    // Flushes the filter until it reports no pending output, then the target's ReceiveEnd.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    DataReceiver& Target() const;
    DataFilter& Filter() const;

    DataReceiver* target_ = nullptr;
    DataFilter* filter_ = nullptr;
};

// The stream sent through a DataFilterer bound to `receiver` and `filter`.
void StartReceiveAndEnd(DataReceiver& receiver, ConstData bytes, DataFilter& filter);
void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces, DataFilter& filter);

// The filter's whole output for `bytes`.
std::string ApplyFilter(ConstData bytes, DataFilter& filter);
// The filter's whole output for the text's bytes, taken as UTF-8 text (not validated).
AutoUString<UTF8> ApplyFilter(const UStringRef<UTF8>& text, DataFilter& filter);
