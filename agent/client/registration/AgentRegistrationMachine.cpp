// The registration's view of the machine: the clocks, the system clock setter, the computer's
// name, the agent's processor budget and the ICMP sockets of the relay measurement.
#include "agent/client/registration/AgentRegistrationServices.h"

#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "foundation/io/platformhelpers/ComputerName.h"

#include <sys/time.h>
#include <time.h>

namespace {

// The monotonic clock when the system has one, else the real-time clock; chosen once.
clockid_t ChosenMillisecondClock() {
    static const clockid_t chosen = [] {
        timespec probe{};
        return ::clock_gettime(CLOCK_MONOTONIC, &probe) == 0 ? CLOCK_MONOTONIC : CLOCK_REALTIME;
    }();
    return chosen;
}

} // namespace

Instant AgentRegistrationServices::Now() {
    return Instant::Now();
}

std::uint64_t AgentRegistrationServices::MonotonicMilliSeconds() {
    timespec now{};
    ::clock_gettime(ChosenMillisecondClock(), &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

bool AgentRegistrationServices::SetSystemClock(std::int64_t seconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(seconds);
    return ::settimeofday(&value, nullptr) == 0;
}

std::string AgentRegistrationServices::ComputerName() {
    const ::ComputerName name;
    const auto text = name.Ref();
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

void AgentRegistrationServices::BalanceCpuBudget() {
    ClientCpuBudget::The().Balance();
}

// optional: no transport of the agent's own; the measurement opens the platform's ICMP sockets.
ICMPTransport* AgentRegistrationServices::RelaySelectionTransport() {
    return nullptr;
}
