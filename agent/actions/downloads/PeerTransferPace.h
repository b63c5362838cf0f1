// PeerTransferPace: whether a transfer from a peer keeps up the least rate that peers are held
// to. A peer that sends a byte now and then would otherwise hold a download for as long as it
// likes, each byte renewing the socket's time-out. The window is the peers' response time-out
// and counts from the start of the transfer, so that the wait for the connection, the handshake
// and the head is part of it. PeerPacedHandler puts the test in front of a transfer's handler.
#pragma once

#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <deque>
#include <functional>

class PeerTransferPace {
public:
    // A transfer that started at `start` (microseconds on any steady clock).
    PeerTransferPace(TimeInterval window, std::uint64_t floorBytesPerSecond, std::int64_t start);

    // `bytes` of the body arrived at `now`.
    void Add(std::uint64_t bytes, std::int64_t now);
    // The bytes that arrived within the window that ends at `now`.
    std::uint64_t InWindow(std::int64_t now) const;
    // The transfer has lasted a whole window and brought fewer bytes within the last one than
    // the window at the floor rate.
    bool BelowFloor(std::int64_t now) const;
    std::uint64_t FloorBytes() const { return floorBytes_; }

private:
    std::int64_t window_;
    std::uint64_t floorBytes_;
    std::int64_t start_;
    std::uint64_t total_ = 0;
    // The bytes received by the time of a mark's last arrival; a new mark at most every tenth
    // of the window.
    struct Mark {
        std::int64_t start, last;
        std::uint64_t bytes;
    };
    std::deque<Mark> marks_;
};

// A handler that passes everything to `inner` and ends the transfer, with
// DownloadInactivityTimeout, at the first read that finds it below the floor (bytes a second over
// `window`). `onBelowFloor` is told the bytes of the last window and the least it needed, before
// the transfer ends.
class PeerPacedHandler final : public HttpHandlerBase {
public:
    PeerPacedHandler(HttpHandlerBase& inner, TimeInterval window, std::uint64_t floorBytesPerSecond,
                     std::function<void(std::uint64_t got, std::uint64_t floor)> onBelowFloor);

    URL GetURL() const override { return inner_.GetURL(); }
    void ProcessRequestHeader(MessageReceiver& receiver) override {
        inner_.ProcessRequestHeader(receiver);
    }
    void ProcessResponseHeader(const UStringRef<UTF8>& head) override {
        inner_.ProcessResponseHeader(head);
    }
    void SetHttpStatus(unsigned long status) override { inner_.SetHttpStatus(status); }
    void SetContentLength(unsigned long long length) override { inner_.SetContentLength(length); }
    void SetHeadersProcessed() override { inner_.SetHeadersProcessed(); }
    void SetSendBackChannelFlag(bool flag) override { inner_.SetSendBackChannelFlag(flag); }
    bool GetSendBackChannelFlag() const override { return inner_.GetSendBackChannelFlag(); }
    void ReceiveStart() override { inner_.ReceiveStart(); }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override { inner_.ReceiveEnd(); }
    void ProgressSetMessage(const UStringRef<UTF8>& stage) override {
        inner_.ProgressSetMessage(stage);
    }
    // The engine asks after every read, in the head as in the body.
    void GetStop() override;

private:
    void Check(std::int64_t now);

    HttpHandlerBase& inner_;
    PeerTransferPace pace_;
    std::function<void(std::uint64_t, std::uint64_t)> onBelowFloor_;
};
