// Fuzz target: arbitrary bytes as a content message file through the digest reader, fed whole and
// in pieces of 1-16 bytes (the first byte chooses). A file either gives events or fails with
// InvalidMIMEData or MessageFileError, the same way in both feeds; the reader leaves every
// message it opened closed, its depth never passes the limit and positions stay inside the input.
#include "agent/sites/content/DigestReceiver.h"
#include "agent/sites/content/MessageFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class CheckingDigestReader : public DigestReceiver {
public:
    explicit CheckingDigestReader(std::uint64_t size) : size_(size) {}

    std::vector<std::string> events;
    bool openLeaves = false;

    void Start(std::uint64_t position) override {
        DigestReceiver::Start(position);
        Require(Depth() <= maxDepth && position <= size_);
        events.push_back("start " + std::to_string(position));
        opened_.push_back(openLeaves);
    }
    DataReceiver& StartField(std::uint64_t position, ConstData name) override {
        events.push_back("field " + MakeString(name));
        if (MakeString(name) == "content-type") return ContentTypeField();
        return DigestReceiver::StartField(position, name);
    }
    LineReceiver& StartBody(std::uint64_t position) override {
        Require(position <= size_);
        LineReceiver& lines = opened_.back() ? DigestReceiver::StartLeafBody(position)
                                             : DigestReceiver::StartBody(position);
        events.push_back("body " + std::to_string(CurrentType().Value()));
        return lines;
    }
    void ReceiveEnd(std::uint64_t position) override {
        Require(!opened_.empty() && position <= size_);
        if (opened_.back())
            ReceiveLeafEnd(position);
        else
            DigestReceiver::ReceiveEnd(position);
        opened_.pop_back();
        events.push_back("end " + std::to_string(position));
    }

    bool AllClosed() const { return opened_.empty() && Depth() == 0; }

private:
    std::uint64_t size_;
    std::vector<bool> opened_;
};

std::vector<std::string> Events(ConstData input, std::size_t piece, bool openLeaves) {
    CheckingDigestReader reader(input.Size());
    reader.openLeaves = openLeaves;
    DigestMaker maker(reader);
    try {
        maker.Start();
        const std::size_t step = piece ? piece : std::max<std::size_t>(input.Size(), 1);
        for (std::size_t from = 0; from < input.Size(); from += step)
            maker.Receive(
                ConstData(input.begin() + from, std::min<std::size_t>(step, input.Size() - from)));
        maker.ReceiveEnd();
    } catch (const InvalidMIMEData&) {
        return {"InvalidMIMEData"};
    } catch (const MessageFileError&) {
        return {"MessageFileError"};
    }
    Require(reader.AllClosed());
    return reader.events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConstData input(data, size);
    const std::size_t piece = size ? data[0] % 16 + 1 : 1;
    for (bool openLeaves : {false, true})
        Require(Events(input, 0, openLeaves) == Events(input, piece, openLeaves));
    return 0;
}
