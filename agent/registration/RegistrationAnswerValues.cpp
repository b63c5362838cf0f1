// The readers of the registration answer's values.
#include "agent/registration/RegistrationAnswerValues.h"
#include "foundation/core/textview/StdTextViews.h"

#include "foundation/core/time/TimeObject.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <cctype>
#include <exception>

namespace {

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Reads a run of decimal digits at `at` (an empty run reads as 0); false on overflow.
template <class T>
bool ReadDecimalRun(std::string_view text, std::size_t& at, T& out) {
    out = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        const T digit = static_cast<T>(text[at] - '0');
        if (out > static_cast<T>((static_cast<T>(~T{0}) - digit) / 10)) return false;
        out = static_cast<T>(out * 10 + digit);
        ++at;
    }
    return true;
}

// The optional report part at `at` (which holds the "," after the port). Without a sequence
// number after the flag there is no report part: an empty one would read as 0 and ask for a
// full refresh.
void ReadReportPart(std::string_view text, std::size_t at, ComputerIdValue& value) {
    if (at + 2 >= text.size() || text[at] != ',' || (text[at + 1] != '0' && text[at + 1] != '1') ||
        text[at + 2] != ',')
        return;
    const std::size_t digits = at + 3;
    std::size_t next = digits;
    std::uint32_t sequence = 0;
    if (!ReadDecimalRun(text, next, sequence) || next == digits) return;
    value.reportPart = true;
    value.reportFlag = text[at + 1] == '1';
    value.sequence = sequence;
    if (next < text.size() && text[next] == ',') {
        ++next;
        std::uint32_t partial = 0;
        if (ReadDecimalRun(text, next, partial)) value.partialStart = partial;
    }
}

} // namespace

std::string TrimAsciiSpace(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsAsciiSpace(text[first]))
        ++first;
    while (last > first && IsAsciiSpace(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

bool ReadComputerIdValue(std::string_view text, ComputerIdValue& value) {
    value = ComputerIdValue();
    std::size_t at = 0;
    std::uint64_t id = 0;
    if (!ReadDecimalRun(text, at, id) || at == 0 || id == 0) return false;
    if (at >= text.size() || text[at] != ',') return false;
    ++at;
    std::uint64_t second = 0;
    if (!ReadDecimalRun(text, at, second) || at >= text.size() || text[at] != ',') return false;
    ++at;
    std::uint64_t port = 0;
    if (!ReadDecimalRun(text, at, port) || port == 0 || port >= 65535) return false;
    value.id = id;
    value.port = static_cast<std::uint32_t>(port);
    ReadReportPart(text, at, value);
    return true;
}

ServerIdentity ReadServerIdentity(std::string_view text) {
    const std::string server = TrimAsciiSpace(text);
    const std::size_t semicolon = server.find(';');
    const std::string_view first = std::string_view(server).substr(0, semicolon);
    std::size_t at = 0;
    std::uint32_t id = 0;
    ServerIdentity identity;
    if (first.empty() || !ReadDecimalRun(first, at, id) || at != first.size()) return identity;
    identity.id = id;
    if (semicolon != std::string::npos) {
        const std::size_t next = server.find(';', semicolon + 1);
        identity.name = server.substr(
            semicolon + 1, next == std::string::npos ? std::string::npos : next - semicolon - 1);
    }
    return identity;
}

std::string VersionText(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsAsciiSpace(text[first]))
        ++first;
    std::string version(text.substr(first));
    const std::size_t blank = version.find(' ');
    if (blank != std::string::npos) version.erase(blank);
    return version;
}

std::uint64_t PersistentConnectionValue(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && IsAsciiSpace(text[first]))
        ++first;
    const std::string_view digits = text.substr(first);
    std::size_t at = 0;
    std::uint64_t value = 0;
    if (digits.empty() || !ReadDecimalRun(digits, at, value) || at == 0) return 1;
    return value;
}

bool ReadServerDate(std::string_view text, Instant& date) {
    try {
        const Instant read(TextToTime(StdToUTF8Ref(text)));
        if (read.Microseconds() <= 0) return false;
        date = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
