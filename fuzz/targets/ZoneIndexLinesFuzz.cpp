// Fuzz target: arbitrary bytes as the zone index file, read below a private platform root. Every
// line the reader keeps is the line parsed on its own; a kept line has a name and a state without
// ':' and a UUID that is empty or 36 lower-case characters. The listing gives the kept lines last
// first, and the lookups by name and by UUID (in any case) find the first such line.
#include "fuzz/targets/FuzzSupport.h"
#include "platform/root/UnixPlatformRoot.h"
#include "relevance/inspectors/solaris/zones/ZoneSources.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Entry = ZoneIndexFileReader::Entry;

// A folder of its own as the platform root for the whole run, removed at exit.
class PrivateRoot {
public:
    PrivateRoot() {
        std::filesystem::create_directories(root_ / "etc/zones");
        Fuzz::Require(::setenv(UnixPlatform::platformRootVariable, root_.c_str(), 1) == 0);
    }

    std::filesystem::path IndexFile() const { return root_ / "etc/zones/index"; }

private:
    const Fuzz::ScratchFolder scratch_{"zel-zone-index"};
    const std::filesystem::path root_ = scratch_.path;
};

bool Same(const ZoneIndexFileReader::ZoneInfo& a, const ZoneIndexFileReader::ZoneInfo& b) {
    return a.state == b.state && a.path == b.path && a.uuid == b.uuid;
}

// The lines as a line reader gives them, each without its '\n' and one trailing '\r'.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

void CheckEntry(const Entry& entry) {
    Fuzz::Require(!entry.first.empty() && entry.first.find(':') == std::string::npos);
    Fuzz::Require(!entry.second.state.empty() && entry.second.state.find(':') == std::string::npos);
    const std::string& uuid = entry.second.uuid;
    Fuzz::Require(uuid.empty() || uuid.size() == 36);
    for (const char c : uuid)
        Fuzz::Require(std::isupper(static_cast<unsigned char>(c)) == 0);
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PrivateRoot root;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(root.IndexFile(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        Fuzz::Require(static_cast<bool>(out));
    }

    std::vector<Entry> expected;
    for (const std::string& line : Lines(text)) {
        Entry entry;
        if (ZoneIndexFileReader::ParseLine(line, entry.first, entry.second))
            expected.push_back(std::move(entry));
    }

    ZoneIndexFileReader reader;
    std::vector<Entry> listed;
    reader.allZones(std::back_inserter(listed));
    Fuzz::Require(listed.size() == expected.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Entry& mirrored = expected[expected.size() - 1 - i];
        CheckEntry(listed[i]);
        Fuzz::Require(listed[i].first == mirrored.first && Same(listed[i].second, mirrored.second));
    }

    // Lookups of the first few kept lines; each finds the first line of its name or UUID.
    for (std::size_t i = 0; i < expected.size() && i < 4; ++i) {
        const Entry& wanted = expected[i];
        const Entry* firstOfName = &wanted;
        for (const Entry& entry : expected)
            if (entry.first == wanted.first) {
                firstOfName = &entry;
                break;
            }
        ZoneIndexFileReader::ZoneInfo info;
        Fuzz::Require(!reader.zoneWithName(wanted.first, info));
        Fuzz::Require(Same(info, firstOfName->second));
        if (wanted.second.uuid.empty()) continue;
        const Entry* firstOfUuid = &wanted;
        for (const Entry& entry : expected)
            if (entry.second.uuid == wanted.second.uuid) {
                firstOfUuid = &entry;
                break;
            }
        std::string name;
        Fuzz::Require(!reader.zoneWithUUID(Upper(wanted.second.uuid), name, info));
        Fuzz::Require(name == firstOfUuid->first && Same(info, firstOfUuid->second));
    }
    ZoneIndexFileReader::ZoneInfo none;
    Fuzz::Require(reader.zoneWithName(":", none));
    return 0;
}
