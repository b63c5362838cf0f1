// Reading and writing the INI layout of the configuration and password files.
#include "agent/settings/configfiles/ConfigFileFormat.h"

#include "agent/settings/configfiles/FileFormatCoding.h"
#include "files/operations/UnixFilePermissions.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The section name of a line that begins with "[": up to the end of the line (a carriage return
// ends it too), cut at the last "]".
std::string_view SectionName(std::string_view line) {
    std::string_view name = line.substr(1);
    name = name.substr(0, name.find_first_of("\r\n"));
    const auto close = name.rfind(']');
    return close == std::string_view::npos ? name : name.substr(0, close);
}

// The raw value text of the part after "=" (white space already skipped), before decoding.
std::string_view RawValue(std::string_view part) {
    if (part.size() >= 1 && part[0] == '"' && !(part.size() >= 2 && part[1] == '"')) {
        part.remove_prefix(1);
        part = part.substr(0, part.find('"'));
    }
    part = TrimRight(part);
    if (part == "\"\"" || part == "''") return part.substr(0, 0);
    return part;
}

// A section name that can be written as a section line and read back as a section: a colon
// would make it a value's key instead.
bool SectionNameFits(std::string_view section) {
    return section.size() < cMaxConfigKey &&
           section.find_first_of(":\r\n") == std::string_view::npos;
}

// A value name that reads back as itself from "name = value".
bool ValueNameFits(std::string_view name) {
    return name.find_first_of("=\n") == std::string_view::npos && TrimLeft(name) == name &&
           TrimRight(name) == name && !name.starts_with(';') && !name.starts_with('#') &&
           !name.starts_with('[');
}

std::size_t WrittenLineLength(std::string_view name, std::size_t codedLength) {
    return std::max(name.size(), cConfigNameWidth) + 3 + codedLength;
}

class ConfigParser {
public:
    void Line(std::string_view line) {
        if (line.size() > cMaxConfigLine) {
            // An over-long section line would leave its values to the section before it.
            if (TrimLeft(line).starts_with('[')) sectionUsable_ = false;
            return;
        }
        line = TrimLeft(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') return;
        if (line[0] == '[') {
            section_ = std::string(SectionName(line));
            sectionUsable_ = SectionNameFits(section_);
            if (sectionUsable_) dictionary_.Set(section_, std::nullopt);
            return;
        }
        ValueLine(line);
    }

    ConfigDictionary Take() { return std::move(dictionary_); }

private:
    void ValueLine(std::string_view line) {
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || !sectionUsable_) return;
        const std::string_view name = TrimRight(line.substr(0, equals));
        const std::string_view part = TrimLeft(line.substr(equals + 1));
        if (part.empty()) return;
        const auto value = DecodeValueFromFile(RawValue(part));
        if (!value || !ConfigValueFits(section_, name, *value)) return;
        dictionary_.Set(section_ + ":" + std::string(name), std::string_view(*value));
    }

    ConfigDictionary dictionary_;
    std::string section_;
    bool sectionUsable_ = true;
};

// Writes all of `text` to `fd`, going on after interrupted and partial writes.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// An open descriptor, closed on destruction.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

ConfigDictionary ParseConfigText(std::string_view text) {
    ConfigParser parser;
    while (!text.empty()) {
        const auto end = text.find('\n');
        parser.Line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parser.Take();
}

std::optional<ConfigDictionary> LoadConfigFile(const std::string& path) {
    // Through the file layer: only a regular file, never waited on, links followed when trusted.
    Descriptor file(UnixPlatform::OpenPath(path, UnixPlatform::PathOpen::Reading));
    if (file.Get() < 0) return std::nullopt;
    std::string text;
    std::vector<char> block(65536);
    for (;;) {
        const ssize_t got = ::read(file.Get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(block.data(), static_cast<std::size_t>(got));
    }
    return ParseConfigText(text);
}

bool ConfigValueFits(std::string_view section, std::string_view name, std::string_view value) {
    if (!SectionNameFits(section) || !ValueNameFits(name)) return false;
    if (section.size() + 1 + name.size() > cMaxConfigKey) return false;
    const auto coded = EncodeValueForFile(value);
    return coded && WrittenLineLength(name, coded->size()) <= cMaxConfigLine;
}

std::optional<std::string> FormatConfigDictionary(const ConfigDictionary& dictionary) {
    std::string text;
    auto addLine = [&text](std::string_view name, const std::string& value, bool pad) {
        const auto coded = EncodeValueForFile(value);
        if (!coded) return false;
        text += name;
        if (pad && name.size() < cConfigNameWidth) text.append(cConfigNameWidth - name.size(), ' ');
        text += " = ";
        text += *coded;
        text += '\n';
        return true;
    };
    if (dictionary.SectionCount() == 0) {
        // Values read before any section line have the key ":name"; written as "name" they
        // read back under the same key.
        for (const auto& entry : dictionary.Entries()) {
            const std::string_view key =
                std::string_view(entry.key).substr(entry.key.starts_with(':') ? 1 : 0);
            if (entry.value && !addLine(key, *entry.value, false)) return std::nullopt;
        }
        return text;
    }
    // The valued entries of each section (the part of the key before its first colon).
    std::map<std::string, std::vector<const ConfigDictionary::Entry*>> bySection;
    for (const auto& entry : dictionary.Entries()) {
        const auto colon = entry.key.find(':');
        if (entry.value && colon != std::string::npos)
            bySection[AsciiLowered(std::string_view(entry.key).substr(0, colon))].push_back(&entry);
    }
    for (const auto& section : dictionary.Entries()) {
        if (!IsSectionKey(section.key)) continue;
        const auto found = bySection.find(AsciiLowered(section.key));
        if (found == bySection.end()) continue;
        text += "\n[" + section.key + "]\n";
        for (const auto* entry : found->second)
            if (!addLine(std::string_view(entry->key).substr(section.key.size() + 1), *entry->value,
                         true))
                return std::nullopt;
    }
    text += '\n';
    return text;
}

int WriteConfigDictionary(const ConfigDictionary* dictionary, int fd) {
    if (!dictionary || fd < 0) return -1;
    const auto text = FormatConfigDictionary(*dictionary);
    return text && WriteAll(fd, *text) ? 0 : -1;
}

bool ReplaceConfigFile(const ConfigDictionary& dictionary, const std::string& path,
                       ReplacementMode mode) {
    if (path.empty()) return false;
    // Formatted first, so that a dictionary that cannot be written leaves no file behind at all.
    const auto text = FormatConfigDictionary(dictionary);
    if (!text) return false;
    const auto* bytes = reinterpret_cast<const Binary8Bit::Unit*>(path.data());
    const FileLocation target{
        UnixPlatform::FileLocation(UStringRef<Binary8Bit>(bytes, bytes + path.size()))};
    try {
        // A temporary file of its own, so that writers in other processes never share one.
        UnixPlatform::FileReplacement replacement(target);
        const int fd = replacement.Path().Descriptor();
        const mode_t bits = mode.exact ? mode.mode : mode.mode & ~UnixPlatform::ProcessUmask();
        if (::fchmod(fd, bits) != 0 || !WriteAll(fd, *text)) return false;
        replacement.Commit();
        return true;
    } catch (const FileIOError&) {
        return false;
    }
}
