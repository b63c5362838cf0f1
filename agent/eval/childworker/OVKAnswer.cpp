// Parsing the co-process's answer text into answer values, and the values' percent-encoding.
#include "agent/eval/childworker/OVKAnswer.h"

#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/textops/CharPositions.h"

#include <vector>

namespace {

// Collects the lines of one stream, without their breaks.
class LineCollector : public LineReceiver {
public:
    explicit LineCollector(std::vector<std::string>& lines) : lines_(lines) {}
    void Start(std::uint64_t) override { current_.clear(); }
    void Receive(ConstData text) override { current_.append(text.begin(), text.end()); }
    void ReceiveLineBreak(Range<std::uint64_t>) override {
        lines_.push_back(current_);
        current_.clear();
    }
    void ReceiveEnd(std::uint64_t) override {
        if (!current_.empty()) lines_.push_back(current_);
    }

private:
    std::vector<std::string>& lines_;
    std::string current_;
};

constexpr std::size_t cLongestValue = 1024;
constexpr std::size_t cKeptCharacters = 1021;

UStringRef<UTF8> AsUTF8(std::string_view text) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

} // namespace

std::string PercentEncodeAnswer(std::string_view text, bool encodeHighBytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == '%' || byte == 0x7F || (byte >= 0x80 && encodeHighBytes)) {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

void ElaborateAnswers(QuestionAnswer& answer, bool isError, std::string_view text,
                      bool encodeHighBytes) {
    answer.values.push_back({isError, PercentEncodeAnswer(text, encodeHighBytes)});
}

bool ParseOVKAnswer(std::string_view text, QuestionAnswer& answer, bool encodeHighBytes,
                    const std::function<void()>& stopCheck) {
    std::vector<std::string> lines;
    LineCollector collector(lines);
    LineMaker maker(collector);
    StartReceiveAndEnd(maker, ConstData(text));

    bool anyError = false;
    for (const std::string& line : lines) {
        if (stopCheck) stopCheck();
        if (line.empty()) continue;
        if (line.size() <= 2) {
            ElaborateAnswers(answer, true, line, encodeHighBytes);
            anyError = true;
            continue;
        }
        bool isError = line.front() == 'E';
        std::string value = line.substr(3);
        if (value.size() > cLongestValue && CharLength(AsUTF8(value)) > cLongestValue) {
            value.resize(CharBytePosition(AsUTF8(value), cKeptCharacters));
            value += "...";
            isError = true;
        }
        ElaborateAnswers(answer, isError, value, encodeHighBytes);
        anyError = anyError || isError;
    }
    return anyError;
}
