// The cost of the transfer throttle per burst and per arrival report: the pacer alone with a
// fixed price, the dynamic policy pricing a burst and learning from a report, and both together
// as one writing connection drives them (no external tool paces transfers this way).
#include "agent/webserver/throttle/DynamicTransferThrottle.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

std::int64_t gNow = 0;

TimeMark Clock() {
    return TimeMark(gNow);
}

struct FixedPolicy : TimeDebtPolicy {
    void StartDebt() override {}
    TimeDebt DebtIncurred(TimeMark, std::uint32_t, std::uint32_t) override {
        return TimeDebt{TimeInterval(20000), TimeInterval(5000)};
    }
    void EndDebt() override {}
};

void PacerPerBurst(benchmark::State& state) {
    FixedPolicy policy;
    TimeDebtDataThrottle pacer;
    pacer.SetClock(&Clock);
    pacer.SetPolicy(&policy);
    pacer.StartThrottle();
    for (auto _ : state) {
        const TimeMark when = pacer.TimeForBurst();
        pacer.RecordBurst(when, pacer.SizeOfBurst(), pacer.SizeOfBurst());
        benchmark::DoNotOptimize(pacer.TimeForBurst());
    }
}
BENCHMARK(PacerPerBurst);

// One burst of 16 KiB priced, then its arrival reported, on a path of about 1 MB/s and 20 ms.
void PolicyPerBurstAndReport(benchmark::State& state) {
    gNow = 0;
    DynamicThrottlePolicy policy(nullptr, &Clock);
    policy.StartDebt();
    policy.Start();
    std::uint64_t position = 0;
    std::int64_t arrival = 5000000;
    for (auto _ : state) {
        gNow += 16000;
        benchmark::DoNotOptimize(policy.DebtIncurred(TimeMark(gNow), 16384, 16384));
        arrival += 16000;
        gNow += 20000;
        policy.ReceiveArrivalTime(position, 16384, TimeInterval(arrival));
        gNow -= 20000;
        position += 16384;
    }
}
BENCHMARK(PolicyPerBurstAndReport);

// The whole throttle as a connection drives it: a burst, then its report through the reader.
void TransferThrottlePerBurst(benchmark::State& state) {
    gNow = 0;
    DynamicTransferThrottle throttle(nullptr, &Clock);
    throttle.Throttle().StartThrottle();
    throttle.ArrivalInput().Start();
    const std::uint8_t version = 0;
    throttle.ArrivalInput().Receive(ConstData(&version, &version + 1));
    std::uint32_t arrival = 5000000;
    for (auto _ : state) {
        const std::uint32_t size = throttle.Throttle().SizeOfBurst();
        gNow = throttle.Throttle().TimeForBurst().Microseconds();
        throttle.Throttle().RecordBurst(TimeMark(gNow), size, size);
        arrival += 2000;
        const std::uint8_t record[8] = {std::uint8_t(size >> 24),    std::uint8_t(size >> 16),
                                        std::uint8_t(size >> 8),     std::uint8_t(size),
                                        std::uint8_t(arrival >> 24), std::uint8_t(arrival >> 16),
                                        std::uint8_t(arrival >> 8),  std::uint8_t(arrival)};
        gNow += 1000;
        throttle.ArrivalInput().Receive(ConstData(record, record + 8));
    }
}
BENCHMARK(TransferThrottlePerBurst);

} // namespace
