// Test receivers that write down every call they get as a short text, so that a test can
// compare the whole conversation with what it expects.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineReceiver.h"

#include <string>
#include <vector>

using Events = std::vector<std::string>;

// "Start", "R:<bytes>" for each Receive, "End".
class RecordingDataReceiver : public DataReceiver {
public:
    void Start() override { events.push_back("Start"); }
    void Receive(ConstData bytes) override { events.push_back("R:" + MakeString(bytes)); }
    void ReceiveEnd() override { events.push_back("End"); }
    using DataReceiver::Receive;

    // The sizes of the received pieces, in order.
    std::vector<std::size_t> PieceSizes() const {
        std::vector<std::size_t> sizes;
        for (const std::string& event : events)
            if (event.starts_with("R:")) sizes.push_back(event.size() - 2);
        return sizes;
    }
    // The received bytes joined.
    std::string Joined() const {
        std::string joined;
        for (const std::string& event : events)
            if (event.starts_with("R:")) joined += event.substr(2);
        return joined;
    }

    Events events;
};

// "Start(p)", "T:<text>" for each Receive, "Break(first,second)", "End(p)".
class RecordingLineReceiver : public LineReceiver {
public:
    void Start(std::uint64_t position) override {
        events.push_back("Start(" + std::to_string(position) + ")");
    }
    void Receive(ConstData text) override { events.push_back("T:" + MakeString(text)); }
    void ReceiveLineBreak(Range<std::uint64_t> range) override {
        events.push_back("Break(" + std::to_string(range.first) + "," +
                         std::to_string(range.second) + ")");
    }
    void ReceiveEnd(std::uint64_t position) override {
        events.push_back("End(" + std::to_string(position) + ")");
    }
    using LineReceiver::Receive;

    Events events;
};
