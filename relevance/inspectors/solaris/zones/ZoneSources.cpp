// The zone index file, zone configuration files and the merged zone list.
#include "relevance/inspectors/solaris/zones/ZoneSources.h"

#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "platform/root/UnixPlatformRoot.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/solaris/binding/LibXML2API.h"
#include "relevance/inspectors/solaris/binding/ZoneAPI.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

// Turns index lines into name, state, path and UUID, reads one zone's XML through the libxml2
// binding, and joins index lines with the kernel's ids by zone name. Listings are built whole on
// the first nextZone call and handed out from the back of a vector, which reverses their order;
// lookups go back to the sources. Lookups and ZoneConfigFile::read return true for failure,
// whereas ParseLine returns true for success. Outputs are assigned once a result is certain, so a
// failed call leaves the caller's values as they were.
const char* ZoneIndexFileReader::s_indexFilePath = "/etc/zones/index";

namespace {

// Accepts the bare 8-4-4-4-12 form: dashes at indexes 8, 13, 18 and 23, hexadecimal digits of
// either case elsewhere. Braces or a trailing space change the length from 36 and fail at once.
bool IsUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A numeral of unsigned 64 bits; 0 for text that is not one.
std::uint64_t NumeralOrZero(const std::string& text) {
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the sum cannot wrap: after 1844674407370955161 a final 5
        // gives the largest 64-bit value and passes, while a 6 lowers the bound to
        // 1844674407370955160 and yields 0.
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

// Works through name:state[:path[:uuid]], where name and state must not be empty. It fills locals
// first, so a line refused late, for example for its UUID, has not touched `name` or `info`.
bool ZoneIndexFileReader::ParseLine(const std::string& line, std::string& name, ZoneInfo& info) {
    if (line.empty() || line.front() == '#') return false;
    const auto nameEnd = line.find(':');
    if (nameEnd == std::string::npos || nameEnd == 0) return false;
    ZoneInfo parsed;
    std::string parsedName = line.substr(0, nameEnd);
    std::size_t at = nameEnd + 1;
    if (at == line.size() || line[at] == ':') return false;
    const auto stateEnd = line.find(':', at);
    parsed.state =
        line.substr(at, stateEnd == std::string::npos ? std::string::npos : stateEnd - at);
    if (stateEnd != std::string::npos && stateEnd + 1 < line.size()) {
        at = stateEnd + 1;
        std::size_t uuidStart = std::string::npos;
        if (line[at] == '"') {
            // Searching from the end lets a quoted path hold colons and quotes. In
            // q:installed:"/zones/a:b" the quotes are at 12 and 23, so the path is the 10
            // characters from 13. Finding the opening quote again means the path is not closed.
            const auto closing = line.rfind('"');
            if (closing == at) return false;
            parsed.path = line.substr(at + 1, closing - at - 1);
            if (closing + 1 < line.size()) {
                if (line[closing + 1] != ':') return false;
                uuidStart = closing + 2;
            }
        } else {
            const auto pathEnd = line.find(':', at);
            parsed.path =
                line.substr(at, pathEnd == std::string::npos ? std::string::npos : pathEnd - at);
            if (pathEnd != std::string::npos) uuidStart = pathEnd + 1;
        }
        // A colon with nothing after it counts as no UUID; other text there must be a valid one or
        // the whole line is skipped.
        if (uuidStart != std::string::npos && uuidStart < line.size()) {
            const std::string uuid = line.substr(uuidStart);
            if (!IsUuidText(uuid)) return false;
            parsed.uuid = Lower(uuid);
        }
    }
    name = std::move(parsedName);
    info = std::move(parsed);
    return true;
}

std::vector<ZoneIndexFileReader::Entry> ZoneIndexFileReader::ReadAll() {
    errno = 0;
    CloseOnExecInputFile in(UnixPlatform::PlatformPath(s_indexFilePath));
    if (!in) throw FileIOError(errno != 0 ? errno : ENOENT);
    std::vector<Entry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // getline removes the newline but leaves the carriage return of a CRLF ending, which would
        // end up in the path or spoil the UUID's length.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Entry entry;
        if (ParseLine(line, entry.first, entry.second)) entries.push_back(std::move(entry));
    }
    // The loop ends the same way at end of file and on a read error; bad() tells them apart, so a
    // partial list is not returned as complete.
    if (in.bad()) throw FileIOError(EIO);
    return entries;
}

const ZoneIndexFileReader::Entry* ZoneIndexFileReader::nextZone() {
    if (notRead_) {
        entries_ = ReadAll();
        notRead_ = false;
    }
    if (entries_.empty()) return nullptr;
    current_ = std::move(entries_.back());
    entries_.pop_back();
    return &current_;
}

bool ZoneIndexFileReader::zoneWithName(const std::string& name, ZoneInfo& info) {
    for (const Entry& entry : ReadAll())
        if (entry.first == name) {
            info = entry.second;
            return false;
        }
    return true;
}

bool ZoneIndexFileReader::zoneWithUUID(const std::string& uuid, std::string& name, ZoneInfo& info) {
    const std::string wanted = Lower(uuid);
    for (const Entry& entry : ReadAll())
        if (entry.second.uuid == wanted) {
            name = entry.first;
            info = entry.second;
            return false;
        }
    return true;
}

long ZoneCoreState::getID() const {
    if (!hasId_) throw NoSuchObject();
    return id_;
}

void ZoneCoreState::swap(ZoneCoreState& other) noexcept {
    std::swap(*this, other);
}

// Fills a fresh state and swaps it in after the last check, so a failure keeps earlier content and
// a success leaves nothing of it behind. The name "global" is refused before libxml2 is needed. A
// non-empty `expectedPath` must equal the file's zonepath, which counts as empty when the
// attribute is missing.
bool ZoneConfigFile::read(const std::string& name, const std::string& expectedPath) {
    if (name == "global") return true;
    const LibXML2API& xml = LibXML2API::the();
    const std::string path = UnixPlatform::PlatformPath("/etc/zones/" + name + ".xml");
    // NONET keeps the parser from fetching anything over the network; the other two flags suppress
    // its error and warning messages.
    const LibXML2API::XMLDoc document = xml.doXMLReadFile(
        path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document.get() == nullptr) return true;
    // The nodes belong to `document`, which therefore has to live until the children have been
    // walked.
    xmlNodePtr root = xml.docGetRootElement(document.get());
    if (root == nullptr || root->name == nullptr ||
        std::strcmp(reinterpret_cast<const char*>(root->name), "zone") != 0)
        return true;
    InternalState fresh;
    std::string value;
    if (!xml.getProp(root, "name", value) || value != name) return true;
    if (xml.getProp(root, "zonepath", value)) fresh.path = value;
    if (!expectedPath.empty() && fresh.path != expectedPath) return true;
    // Other spellings, such as "yes", count as not set, and getAutoboot then raises NoSuchObject.
    if (xml.getProp(root, "autoboot", value) && (value == "true" || value == "false")) {
        fresh.autoboot = value == "true";
        fresh.autobootSet = true;
    }
    if (xml.getProp(root, "ip-type", value)) fresh.ipType = value;
    if (xml.getProp(root, "bootargs", value)) fresh.bootArgs = SplitOnWhiteSpace(value);
    if (xml.getProp(root, "brand", value)) fresh.brand = value;
    if (xml.getProp(root, "scheduling-class", value)) fresh.schedulingClass = value;
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
        if (child->name == nullptr) continue;
        const std::string element = reinterpret_cast<const char*>(child->name);
        if (element == "inherited-pkg-dir") {
            if (xml.getProp(child, "directory", value)) fresh.inheritedPkgDirs.push_back(value);
        } else if (element == "network") {
            std::string physical;
            if (xml.getProp(child, "physical", physical) && !physical.empty()) {
                std::string address;
                xml.getProp(child, "address", address);
                fresh.networks.push_back({address, physical});
            }
        } else if (element == "attr") {
            if (xml.getProp(child, "name", value) && value == "comment") {
                // Set even when the value attribute is missing, so such a comment still exists;
                // with several comment elements the last value wins.
                fresh.commentSet = true;
                if (xml.getProp(child, "value", value)) fresh.comment = value;
            }
        } else if (element == "mcap") {
            // Text that is no numeral, such as "12x", becomes 0, which getPhysicalMemoryCap treats
            // as not set.
            if (xml.getProp(child, "physcap", value))
                fresh.physicalMemoryCap = NumeralOrZero(value);
        }
    }
    fresh.loaded = true;
    std::swap(state_, fresh);
    return false;
}

const ZoneConfigFile::InternalState& ZoneConfigFile::Loaded() const {
    if (!state_.loaded) throw InspectorInternalError(__FILE__, __LINE__);
    return state_;
}

const std::string& ZoneConfigFile::getPath() const {
    return Loaded().path;
}
bool ZoneConfigFile::getAutoboot() const {
    if (!Loaded().autobootSet) throw NoSuchObject();
    return state_.autoboot;
}
const std::string& ZoneConfigFile::getIPType() const {
    return Loaded().ipType;
}
const std::vector<std::string>& ZoneConfigFile::getBootArgs() const {
    return Loaded().bootArgs;
}
const std::string& ZoneConfigFile::getBrand() const {
    return Loaded().brand;
}
const std::string& ZoneConfigFile::getSchedulingClass() const {
    return Loaded().schedulingClass;
}
const std::vector<std::string>& ZoneConfigFile::getInheritedPkgDirs() const {
    return Loaded().inheritedPkgDirs;
}
const std::vector<ZoneConfigFile::Network>& ZoneConfigFile::getNetworks() const {
    return Loaded().networks;
}
const std::string& ZoneConfigFile::getComment() const {
    if (!Loaded().commentSet) throw NoSuchObject();
    return state_.comment;
}
std::uint64_t ZoneConfigFile::getPhysicalMemoryCap() const {
    if (Loaded().physicalMemoryCap == 0) throw NoSuchObject();
    return state_.physicalMemoryCap;
}

// Joins two name-sorted maps in one pass. With kernel zones beta (3) and global (0) and index
// zones a and beta, it yields a from the index alone, beta from both and global from the kernel
// alone. The result ascends by name.
std::vector<ZoneLister::Entry> ZoneLister::Merge() {
    const ZoneAPI& api = ZoneAPI::the();
    std::map<std::string, long> kernel;
    for (const long id : api.zone_list()) {
        // A zone can halt between the listing of ids and the question for its name; it is left out
        // rather than failing the whole list.
        try {
            kernel.emplace(api.getzonenamebyid(id), id);
        } catch (const NoSuchObject&) {
        } catch (const ZoneGetattrError&) {
        }
    }
    std::map<std::string, ZoneIndexFileReader::ZoneInfo> index;
    try {
        ZoneIndexFileReader reader;
        std::vector<ZoneIndexFileReader::Entry> lines;
        reader.allZones(std::back_inserter(lines));
        // emplace keeps the first entry for a name, and the reader gives the last line first, so a
        // repeated name ends up with its last line. The lookup by name walks the file forwards and
        // finds the first.
        for (auto& line : lines)
            index.emplace(std::move(line));
    } catch (const FileIOError&) {
        index.clear();
    }
    std::vector<Entry> merged;
    auto k = kernel.begin();
    auto i = index.begin();
    while (k != kernel.end() || i != index.end()) {
        if (i == index.end() || (k != kernel.end() && k->first < i->first)) {
            merged.emplace_back(k->first, ZoneCoreState("", "", "", k->second));
            ++k;
        } else if (k == kernel.end() || i->first < k->first) {
            merged.emplace_back(i->first,
                                ZoneCoreState(i->second.state, i->second.path, i->second.uuid));
            ++i;
        } else {
            merged.emplace_back(k->first, ZoneCoreState(i->second.state, i->second.path,
                                                        i->second.uuid, k->second));
            ++k;
            ++i;
        }
    }
    return merged;
}

const ZoneLister::Entry* ZoneLister::nextZone() {
    if (notBuilt_) {
        entries_ = Merge();
        notBuilt_ = false;
    }
    if (entries_.empty()) return nullptr;
    current_ = std::move(entries_.back());
    entries_.pop_back();
    return &current_;
}

namespace {

// The index line of a name, the file counting as empty when it cannot be read.
bool IndexLineOf(const std::string& name, ZoneIndexFileReader::ZoneInfo& info) {
    try {
        return !ZoneIndexFileReader().zoneWithName(name, info);
    } catch (const FileIOError&) {
        return false;
    }
}

long KernelIdOf(const std::string& name) {
    try {
        return ZoneAPI::the().getzoneidbyname(name);
    } catch (const NoSuchObject&) {
        return -1;
    }
}

} // namespace

bool ZoneLister::zoneWithName(const std::string& name, ZoneCoreState& core) {
    const long id = KernelIdOf(name);
    ZoneIndexFileReader::ZoneInfo info;
    const bool indexed = IndexLineOf(name, info);
    if (id < 0 && !indexed) return true;
    // The constructor with an id makes hasID() true, so -1 must not reach it. A zone known to the
    // kernel alone gets empty state, path and UUID.
    ZoneCoreState found = id < 0 ? ZoneCoreState(info.state, info.path, info.uuid)
                                 : ZoneCoreState(info.state, info.path, info.uuid, id);
    core.swap(found);
    return false;
}

bool ZoneLister::zoneWithID(long id, std::string& name, ZoneCoreState& core) {
    std::string found;
    try {
        found = ZoneAPI::the().getZoneAttrString(id, ZoneAPI::nameAttr);
    } catch (const NoSuchObject&) {
        return true;
    } catch (const ZoneGetattrError&) {
        return true;
    }
    ZoneIndexFileReader::ZoneInfo info;
    // The result is ignored: the kernel has the zone, and a missing index line leaves `info`
    // empty.
    IndexLineOf(found, info);
    ZoneCoreState state(info.state, info.path, info.uuid, id);
    core.swap(state);
    name = std::move(found);
    return false;
}

bool ZoneLister::zoneWithUUID(const std::string& uuid, std::string& name, ZoneCoreState& core) {
    std::string found;
    ZoneIndexFileReader::ZoneInfo info;
    // The UUID is looked up in the index alone, so an unreadable index does not count as empty
    // here: FileIOError reaches the caller.
    if (ZoneIndexFileReader().zoneWithUUID(uuid, found, info)) return true;
    const long id = KernelIdOf(found);
    ZoneCoreState state = id < 0 ? ZoneCoreState(info.state, info.path, info.uuid)
                                 : ZoneCoreState(info.state, info.path, info.uuid, id);
    core.swap(state);
    name = std::move(found);
    return false;
}
