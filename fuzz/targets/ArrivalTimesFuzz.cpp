// Fuzz target: arbitrary bytes as the arrival-time back channel a peer writes, read whole and in
// chunks whose size the first byte chooses. Both must give the same reports; each report starts
// where the one before ended, and arrival times never go back.
#include "agent/webserver/throttle/DynamicTransferThrottle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Checker : ArrivalTimeReceiver {
    void Start() override { reports.clear(); }
    void ReceiveArrivalTime(std::uint64_t position, std::uint64_t size,
                            TimeInterval arrival) override {
        Require(position == next);
        Require(arrival.Microseconds() >= last);
        next = position + size;
        last = arrival.Microseconds();
        reports.emplace_back(position, size, last);
    }
    void ReceiveEnd() override {}
    std::uint64_t next = 0;
    std::int64_t last = 0;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::int64_t>> reports;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t chunk = data[0] % 16 + 1;
    const ConstData stream(data + 1, data + size);

    Checker whole;
    ArrivalTimeMaker wholeMaker(whole);
    wholeMaker.Start();
    wholeMaker.Receive(stream);
    wholeMaker.ReceiveEnd();

    Checker pieces;
    ArrivalTimeMaker pieceMaker(pieces);
    pieceMaker.Start();
    for (const std::uint8_t* at = stream.begin(); at < stream.end(); at += chunk)
        pieceMaker.Receive(ConstData(at, std::min(at + chunk, stream.end())));
    pieceMaker.ReceiveEnd();

    Require(whole.reports == pieces.reports);
    Require(whole.reports.size() == (size >= 2 && data[1] == 0 ? (size - 2) / 8 : 0));
    return 0;
}
