// Fuzz target: arbitrary bytes read as the values of a registration answer. The first byte picks
// nothing; the rest is split at line feeds into the computer-id value, the server value, the two
// version values, the persistent-connection value and the date. No reader may throw; a
// computer-id value that reads has a non-zero id and a port in 1..65534, and reads the same again
// after being written back; a date that reads lies after 1970.
#include "agent/registration/RegistrationAnswerValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (lines.size() < 6)
        lines.emplace_back();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> values =
        Lines(std::string_view(reinterpret_cast<const char*>(data), size));

    ComputerIdValue value;
    if (ReadComputerIdValue(values[0], value)) {
        Check(value.id != 0);
        Check(value.port >= 1 && value.port <= 65534);
        std::string written = std::to_string(value.id) + ",0," + std::to_string(value.port);
        if (value.reportPart) {
            written +=
                std::string(value.reportFlag ? ",1," : ",0,") + std::to_string(value.sequence);
            if (value.partialStart != 0) written += "," + std::to_string(value.partialStart);
        }
        ComputerIdValue again;
        Check(ReadComputerIdValue(written, again));
        Check(again.id == value.id && again.port == value.port &&
              again.reportPart == value.reportPart && again.reportFlag == value.reportFlag &&
              again.sequence == value.sequence && again.partialStart == value.partialStart);
    } else {
        Check(value.id == 0 && value.port == 0);
    }

    const ServerIdentity server = ReadServerIdentity(values[1]);
    Check(server.id != 0 || server.name.empty() || values[1].find('0') != std::string_view::npos);
    const std::string version = VersionText(values[2]);
    Check(version.find(' ') == std::string::npos);
    VersionText(values[3]);
    PersistentConnectionValue(values[4]);

    Instant date(0);
    if (ReadServerDate(values[5], date)) Check(date.Microseconds() > 0);
    return 0;
}
