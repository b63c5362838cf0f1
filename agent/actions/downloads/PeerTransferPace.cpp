// The least rate of a transfer from a peer, over a window that slides with the transfer.
#include "agent/actions/downloads/PeerTransferPace.h"

#include "foundation/io/errorfamily/DownloadErrors.h"

#include <algorithm>
#include <chrono>

namespace {

std::int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

PeerTransferPace::PeerTransferPace(TimeInterval window, std::uint64_t floorBytesPerSecond,
                                   std::int64_t start)
    : window_(std::max<std::int64_t>(window.Microseconds(), 1)),
      floorBytes_(static_cast<std::uint64_t>(static_cast<long double>(floorBytesPerSecond) *
                                             static_cast<long double>(window_) / 1e6L)),
      start_(start) {
    marks_.push_back({start, start, 0});
}

void PeerTransferPace::Add(std::uint64_t bytes, std::int64_t now) {
    total_ += bytes;
    if (now - marks_.back().start >= window_ / 10)
        marks_.push_back({now, now, total_});
    else
        marks_.back().last = now, marks_.back().bytes = total_;
    // The last mark at or before the window's start stays: its count is the baseline.
    while (marks_.size() > 1 && marks_[1].last <= now - window_)
        marks_.pop_front();
}

std::uint64_t PeerTransferPace::InWindow(std::int64_t now) const {
    // The bytes by the window's start, as the last mark at or before it counted them: the window
    // may come out a little longer, never shorter.
    std::uint64_t before = 0;
    for (const Mark& mark : marks_) {
        if (mark.last > now - window_) break;
        before = mark.bytes;
    }
    return total_ - before;
}

bool PeerTransferPace::BelowFloor(std::int64_t now) const {
    return now - start_ >= window_ && InWindow(now) < floorBytes_;
}

PeerPacedHandler::PeerPacedHandler(
    HttpHandlerBase& inner, TimeInterval window, std::uint64_t floorBytesPerSecond,
    std::function<void(std::uint64_t got, std::uint64_t floor)> onBelowFloor)
    : inner_(inner), pace_(window, floorBytesPerSecond, SteadyMicroseconds()),
      onBelowFloor_(std::move(onBelowFloor)) {}

void PeerPacedHandler::Receive(ConstData bytes) {
    inner_.Receive(bytes);
    pace_.Add(bytes.Size(), SteadyMicroseconds());
}

void PeerPacedHandler::GetStop() {
    inner_.GetStop();
    Check(SteadyMicroseconds());
}

void PeerPacedHandler::Check(std::int64_t now) {
    if (!pace_.BelowFloor(now)) return;
    if (onBelowFloor_) onBelowFloor_(pace_.InWindow(now), pace_.FloorBytes());
    throw DownloadInactivityTimeout();
}
