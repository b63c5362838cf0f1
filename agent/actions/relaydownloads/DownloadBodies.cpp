// Writing download request bodies and reading the relay's answer bodies.
#include "agent/actions/relaydownloads/DownloadBodies.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/mime/IntegerMaker.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/ReadReader.h"

#include <string>

namespace {

// Collects the answer's lines: the version line first, then one response per non-empty line.
class ResponseLines final : public LineReceiver {
public:
    // optional: one object collects one answer, so its lines start empty with it and a start sets
    // nothing up
    void Start(std::uint64_t) override {}
    void Receive(ConstData text) override {
        line_.append(reinterpret_cast<const char*>(text.Start()), text.Size());
    }
    void ReceiveLineBreak(Range<std::uint64_t>) override { Take(); }
    void ReceiveEnd(std::uint64_t) override {
        if (!line_.empty() || !versionSeen_) Take();
    }
    using LineReceiver::Receive;

    std::vector<DownloadResponse> responses;

private:
    void Take() {
        if (!versionSeen_) {
            ReadVersion();
        } else if (!line_.empty()) {
            responses.push_back(TextToDownloadResponse(line_));
        }
        line_.clear();
    }
    void ReadVersion() {
        IntegerMaker version;
        std::uint32_t value = 0;
        StartReceiveAndEnd(version(value), ConstData(line_));
        if (!version.IsNumber()) throw NotADownloadResponse(StdToUTF8Ref(line_));
        versionSeen_ = true;
    }

    std::string line_;
    bool versionSeen_ = false;
};

} // namespace

void WriteDownloadRequest(const std::vector<DownloadRequestTarget>& targets,
                          DataReceiver& receiver) {
    LineFlattener flattener;
    LineReceiver& lines = flattener(LineFlattener::lf, receiver);
    std::uint64_t position = 0;
    const auto line = [&](const std::string& text) {
        lines.Receive(ConstData(text));
        position += text.size();
        lines.ReceiveLineBreak({position, position + 1});
        ++position;
    };
    lines.Start(0);
    line("0");
    for (const DownloadRequestTarget& target : targets)
        line(DownloadRequestTargetToText(target));
    lines.ReceiveEnd(position);
}

std::vector<DownloadResponse> ReadDownloadResponse(DataReader& reader) {
    ResponseLines lines;
    LineMaker maker(lines);
    ReadReader(reader, maker);
    return std::move(lines.responses);
}
