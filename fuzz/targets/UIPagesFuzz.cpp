// Fuzz target: arbitrary bytes as a user-interface page. The processing-instruction filter,
// with an evaluator that echoes each instruction's text, must give the same page whether the
// bytes come whole or in pieces whose sizes the first byte chooses, or fail with the same error;
// a page without "<?" passes unchanged. The same bytes go through ParseHref, whose page name is
// always safe.
#include "agent/ui/pages/PreprocessRelevance.h"
#include "agent/ui/pages/ProcessingInstructionReceiver.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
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

class Echo : public Collector {
public:
    explicit Echo(Collector& page) : page_(page) {}
    void ReceiveEnd() override { page_.text += "{" + text + "}"; }

private:
    Collector& page_;
};

// The filtered page, or "!" and the failure's kind.
std::string Filter(std::string_view page, std::size_t piece) {
    Collector output;
    Echo echo(output);
    ProcessingInstructionReceiver filter;
    filter.RegisterEvaluator("relevance", echo);
    DataReceiver& stream = filter(output);
    try {
        stream.Start();
        for (std::size_t at = 0; at < page.size(); at += piece)
            stream.Receive(ConstData(page.substr(at, piece)));
        stream.ReceiveEnd();
    } catch (const UnclosedProcessingInstruction&) {
        return "!unclosed";
    } catch (const DataOverflow&) {
        return "!overflow";
    }
    return output.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 17 + 1;
    const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string whole = Filter(page, page.size() + 1);
    Check(Filter(page, piece) == whole);
    if (page.find("<?") == std::string_view::npos) Check(whole == page);
    const std::string href = ParseHref(page);
    Check(href == page || SafePathElement(href));
    return 0;
}
