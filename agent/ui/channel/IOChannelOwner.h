// IOChannelOwner: what a user-interface channel needs of the manager that owns it, from the
// channel's writer thread: the power-save state, which sets how often the writer polls its
// queue, and a way to report a message that was not sent.
#pragma once

#include <cstddef>
#include <cstdint>

class IOChannelOwner {
public:
    virtual ~IOChannelOwner() = default;

    // Not 0 while the manager is in a power-save mode.
    virtual std::uint32_t GetPowerSaveState() const = 0;
    // A message of `bytes` bytes for the session `id` was dropped unsent: no frame can hold it.
    // Called on the channel's writer thread; returns at once.
    virtual void ReportUnsentMessage(std::uint32_t id, std::size_t bytes) = 0;
};
