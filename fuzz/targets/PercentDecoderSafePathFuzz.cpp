// Fuzz target: arbitrary bytes through the percent decoder, whole, cut into three chunks at
// places the first two bytes choose, and fed one byte at a time, which must all give the same
// output; and the bytes as a relative
// path under a base folder, whose safe sub-location must never lie above the base nor hold a
// "." or ".." component.
#include "agent/settings/utilities/PercentDecoder.h"
#include "agent/settings/utilities/SafeSubLocation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

class Collector : public DataReceiver {
public:
    void Start() override { text.clear(); }
    void Receive(ConstData bytes) override {
        text.append(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
    }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    std::string text;
};

std::string Decode(const std::vector<std::string>& chunks) {
    Collector out;
    PercentDecoder decoder;
    decoder(out).Start();
    for (const std::string& chunk : chunks)
        decoder.Receive(ConstData(chunk.data(), chunk.size()));
    decoder.ReceiveEnd();
    return out.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    std::size_t cut1 = data[0] % (text.size() + 1);
    std::size_t cut2 = data[1] % (text.size() + 1);
    if (cut2 < cut1) std::swap(cut1, cut2);
    const std::string whole = Decode({text});
    Check(whole ==
          Decode({text.substr(0, cut1), text.substr(cut1, cut2 - cut1), text.substr(cut2)}));
    std::vector<std::string> bytes;
    for (const char byte : text)
        bytes.emplace_back(1, byte);
    Check(whole == Decode(bytes));

    const std::string base = "/base";
    const FileLocation location = MakeSafeSubLocation(
        FileLocation(EncodingCast<UStringRef<UTF8>>(base)), EncodingCast<UStringRef<UTF8>>(text));
    const std::string path = EncodingCast<std::string>(UStringRef<UTF8>(location.GetDisplayPath()));
    Check(path == base || path.compare(0, base.size() + 1, base + "/") == 0);
    std::size_t start = base.size();
    while (start < path.size()) {
        const std::size_t next = std::min(path.find('/', start + 1), path.size());
        const std::string component = path.substr(start + 1, next - start - 1);
        Check(!component.empty() && component != "." && component != "..");
        start = next;
    }
    return 0;
}
