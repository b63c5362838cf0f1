// Fuzz target: arbitrary bytes as the payload of a received peer datagram, read on its own and
// handed to a peer cache (a recording transport, its cache folder a temporary folder holding one
// shared file and one file beside it). The first byte picks the kind. A valid payload's hash is
// 1 to 128 hexadecimal digits; the cache answers only with the kinds of the protocol, offers only
// the shared file, and never throws.
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string shared = "00112233445566778899aabbccddeeff00112233";

void Require(bool condition) {
    if (!condition) std::abort();
}

struct CheckingTransport : VornhivePeerTransport {
    void SendToPeer(std::string_view, const std::vector<std::uint8_t>& datagram,
                    std::uint16_t) override {
        Require(datagram.size() > 25 && datagram[21] >= '1' && datagram[21] <= '4');
        if (datagram[21] == '4')
            Require(std::string(datagram.begin() + 22, datagram.begin() + 22 + shared.size()) ==
                    shared);
    }
    void SendMulticast(const std::vector<std::uint8_t>&, std::uint16_t,
                       ResolveHostAddressesOrderingMode, const VornhiveInterface&) override {}
    void SendBroadcast(const std::vector<std::uint8_t>&, std::uint16_t,
                       const std::vector<IPAddressUnified>&) override {}
};

// The run's folder with the cache's folder and a file beside it, removed at exit (after the
// cache, which is made later).
std::string Folder() {
    static const Fuzz::ScratchFolder folder("zel-peer-fuzz");
    static const bool filled = [] {
        ::mkdir((folder.path + "/cache").c_str(), 0700);
        std::ofstream(folder.path + "/cache/" + shared) << "Content1";
        std::ofstream(folder.path + "/beside") << "Content2";
        return true;
    }();
    (void)filled;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const UDPPeerMessagePayload payload = ReadPeerMessage(text);
    if (payload.valid)
        Require(IsPeerHash(payload.hash));
    else
        Require(payload.hash.empty() && payload.priority == 0 && payload.clientId == 0);

    Folder();
    static CheckingTransport transport;
    static VornhiveDownloadCache cache;
    static const bool configured = [] {
        PeerCacheSettings settings;
        settings.enabled = true;
        settings.computerId = 7;
        settings.cacheFolder = Folder() + "/cache";
        cache.SetTransport(&transport);
        cache.SetSleep([](std::int64_t) {});
        cache.ConfigurePeerCache(settings);
        cache.SetListening(true);
        VornhiveTargetRequest request(std::string(40, 'a'), 10, 1);
        cache.AskPeersForTarget(request, 1);
        return true;
    }();
    (void)configured;
    cache.ReceivedCommand("10.0.0.9", data[0] % 6, static_cast<std::uint32_t>(size - 1), data + 1);
    return 0;
}
