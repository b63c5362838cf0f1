// The answer line filter: each line is classified by its head, up to its first ":".
#include "files/analysis/AnswerReceiver.h"

#include <algorithm>
#include <string_view>

namespace {

// The decimal value of `digits`; false when it does not fit 64 bits.
bool AnswerNumber(std::string_view digits, std::uint64_t& number) {
    number = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps: at 1844674407370955161 a further digit 6
        // would make 2^64, and the limit (UINT64_MAX - 6) / 10 is one less, so it is refused.
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

} // namespace

AnswerReceiver::AnswerReceiver(LineReceiver& next, std::uint64_t id)
    : prefix(std::to_string(id)), id(id), next(next) {}

void AnswerReceiver::NewLine() {
    skipping = false;
    forwarding = false;
    lineHead.clear();
}

void AnswerReceiver::Start(std::uint64_t position) {
    lastSeek = position;
    NewLine();
}

void AnswerReceiver::Receive(ConstData bytes) {
    if (skipping) return;
    if (forwarding) {
        next.Receive(bytes);
        return;
    }
    // A line may arrive in pieces. The part held from earlier pieces is kept aside, so that a
    // match can pass it on before the current bytes.
    const std::string held = lineHead;
    const std::size_t room = cLineHeadSize - std::min(cLineHeadSize, lineHead.size());
    lineHead.append(reinterpret_cast<const char*>(bytes.begin()),
                    std::min<std::size_t>(room, bytes.Size()));
    if (lineHead.find(':') == std::string::npos) return;

    const bool startsWithPrefix = lineHead.compare(0, prefix.size(), prefix) == 0;
    // The character after the prefix must not be a digit, or id 12 would also match a line of 123.
    if (startsWithPrefix && lineHead.size() > prefix.size() &&
        (lineHead[prefix.size()] < '0' || lineHead[prefix.size()] > '9')) {
        forwarding = true;
        if (!held.empty()) next.Receive(ConstData(held));
        next.Receive(bytes);
        return;
    }
    std::size_t digits = 0;
    while (digits < lineHead.size() && lineHead[digits] >= '0' && lineHead[digits] <= '9')
        ++digits;
    std::uint64_t number = 0;
    if (digits > 0 && AnswerNumber(std::string_view(lineHead).substr(0, digits), number) &&
        number >= id)
        throw NoMoreAnswers();
    skipping = true;
}

void AnswerReceiver::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (forwarding) next.ReceiveLineBreak(range);
    lastSeek = range.second;
    NewLine();
}
