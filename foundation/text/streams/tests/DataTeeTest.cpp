// The tee: every stream event reaches each receiver in the order they were bound.
#include "foundation/text/streams/DataTee.h"

#include "foundation/text/streams/StreamTargetNotSet.h"
#include "foundation/text/streams/tests/Recorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records into a log shared with its sibling, so that the order across receivers shows.
class SharedLogReceiver : public DataReceiver {
public:
    SharedLogReceiver(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    void Start() override { log_.push_back(name_ + " Start"); }
    void Receive(ConstData bytes) override {
        log_.push_back(name_ + " " + std::string(bytes.begin(), bytes.end()));
    }
    void ReceiveEnd() override { log_.push_back(name_ + " End"); }
    using DataReceiver::Receive;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(DataTee, EachEventGoesToTheFirstReceiverThenTheSecond) {
    std::vector<std::string> log;
    SharedLogReceiver first("1", log);
    SharedLogReceiver second("2", log);
    DataTee2 tee;
    StartReceiveAndEnd(tee(first, second), ConstData("ab"));
    EXPECT_EQ(log,
              (std::vector<std::string>{"1 Start", "2 Start", "1 ab", "2 ab", "1 End", "2 End"}));
}

TEST(DataTee, UnboundTeeRefusesTheStream) {
    DataTee<3> tee;
    EXPECT_THROW(tee.Start(), StreamTargetNotSet);
    RecordingDataReceiver a, b, c;
    tee(a, b, c).Receive(ConstData("x"));
    EXPECT_EQ(c.events, (Events{"R:x"}));
}

} // namespace
