// The markers, the key base and the computer-name history of the common data folder.
#include "agent/secrets/UnixSystemKeyMaterial.h"

#include "agent/eval/locks/FileWriteLock.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/platformhelpers/ComputerName.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t keyBaseSize = 36;
const char* const markerNames[] = {"ZELShared.id", "ZELLib.id", "ZELDeploy.id", "ZELComm.id"};

UStringRef<UTF8> View(const std::string& text) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, int code) {
    const std::string message =
        what + " " + path + (code ? ": " + std::string(std::strerror(code)) : "");
    throw SystemKeyMaterialUnavailable(View(message));
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

void SetMode(const std::string& path, mode_t mode) {
    if (Exists(path) && ::chmod(path.c_str(), mode) != 0)
        Fail("Cannot set the mode of", path, errno);
}

// Holds the cross-process write lock of `path` for the life of the object.
class HeldLock {
public:
    explicit HeldLock(const std::string& path)
        : lock_(LockingDataLocation(FileLocation(View(path))), 10 * TimeInterval::Second()) {
        if (!lock_.IsLocked()) Fail("Timed out waiting for the lock", path, 0);
    }
    void EnsureReadWriteForUserOnly() { lock_.EnsureReadWriteForUserOnly(); }

private:
    FileWriteLock lock_;
};

std::string ReadWholeFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) Fail("Cannot read", path, errno);
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(descriptor, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(descriptor);
            Fail("Cannot read", path, code);
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(descriptor);
    return text;
}

// Creates the file exclusively and writes all of `content`; an existing file fails.
void CreateWithContent(const std::string& path, const std::string& content, mode_t mode) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0) Fail("Cannot create", path, errno);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(descriptor, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = errno;
            ::close(descriptor);
            Fail("Cannot write", path, code);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0) Fail("Cannot write", path, errno);
}

// A marker's content: a banner of seven lines of 71 characters and a random identifier.
std::string MarkerContent() {
    static const char* const banner[] = {
        "This file belongs to the software installed on this computer.",
        "It holds no data of its own: its time of last change is part of the",
        "identity of this installation, and the agent reads only that time.",
        "Do not edit, touch, copy, move or delete it: values that the agent",
        "protected on this computer could no longer be read, and it would",
        "have to be enrolled again.",
        "Created once, readable by its owner only."};
    std::string content;
    for (const char* line : banner) {
        std::string text = std::string("/* ") + line;
        text.resize(69, ' ');
        content += text + "*/\n";
    }
    return content + "ID = " + std::to_string(SecureRandom32()) + "\n";
}

void CreateSaltFile(const std::string& path) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t time = (now & ~std::int64_t{0xFF}) | (SecureRandom32() & 0xFF);
    CreateWithContent(path, MarkerContent(), 0666);
    const struct timespec times[2] = {{time, 0}, {time, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        Fail("Cannot set the time of", path, errno);
    SetMode(path, 0400);
}

// Writes a new key base whole to a temporary file beside `path` and links it in place: a reader,
// or a later start after a crash, finds no key base or a whole one. A key base that another
// process made first counts.
void MakeKeyBase(const std::string& path) {
    const std::vector<std::uint8_t> random = SecureRandomBytes(keyBaseSize);
    try {
        UnixPlatform::FileReplacement made{FileLocation(View(path))};
        UnixPlatform::FileWriter(made.Path(), 0) << ConstData(random.data(), random.size());
        SetMode(made.TemporaryLocation().LibPath().begin(), 0400);
        made.CommitIfAbsent();
    } catch (const SystemKeyMaterialUnavailable&) {
        throw;
    } catch (const DebuggableException& failure) {
        Fail("Cannot write", path + " (" + Text(failure.uwhat()) + ")", 0);
    }
}

std::uint64_t GetTimeLSB(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) Fail("Cannot examine", path, errno);
    return static_cast<std::uint64_t>(status.st_mtim.tv_sec) % 256;
}

} // namespace

bool IVHistory::AddIVToList(const std::string& name, const std::string& component, List& list) {
    for (IVHistory& entry : list) {
        if (entry.name != name) continue;
        for (const std::string& known : entry.components)
            if (known == component) return false;
        entry.components.push_back(component);
        return true;
    }
    list.emplace_back(name, component);
    return true;
}

bool IVHistory::RemoveNonMatchingFromList(const std::string& name, const std::string& component,
                                          List& list) {
    bool removed = false;
    for (auto entry = list.begin(); entry != list.end();) {
        if (entry->name != name) {
            const auto before = entry->components.size();
            std::erase(entry->components, component);
            removed = removed || entry->components.size() != before;
            if (entry->components.empty()) {
                entry = list.erase(entry);
                continue;
            }
        }
        ++entry;
    }
    return removed;
}

IVHistory::List IVHistory::LoadIVs(const std::string& path) {
    List list;
    if (!Exists(path)) return list;
    const std::string text = ReadWholeFile(path);
    const std::unique_ptr<XMLElement> root = SimpleXML::ParseXMLToTree(View(text));
    if (Text(root->GetName()) != "Hostnames") return list;
    for (const XMLElement& host : root->Children()) {
        if (Text(host.GetName()) != "Host") continue;
        std::string name;
        for (const XMLElement& child : host.Children()) {
            const std::string tag = Text(child.GetName());
            if (tag == "Name") name = Text(child.GetValue());
            if (tag == "Component") AddIVToList(name, Text(child.GetValue()), list);
        }
    }
    return list;
}

std::string IVHistory::XMLText(const List& list) {
    UStringBuilder<UTF8> text;
    XMLWriter writer(text, XMLFormatStyle(XMLFormatStyle::Indented));
    writer.BeginDocument(XMLWriter::WithUTF8Encoding).BeginElement("Hostnames");
    for (const IVHistory& entry : list) {
        writer.BeginElement("Host").BeginElement("Name").WriteString(View(entry.name)).EndElement();
        for (const std::string& component : entry.components)
            writer.BeginElement("Component").WriteString(View(component)).EndElement();
        writer.EndElement();
    }
    writer.EndDocument(XMLWriter::NoFinalLineBreak);
    return Text(text.Ref());
}

void IVHistory::SaveIVs(const std::string& path, const List& list) {
    const std::string text = XMLText(list);
    UnixPlatform::FileReplacement replacement{FileLocation(View(path))};
    UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData(text.data(), text.size());
    replacement.Commit();
    SetMode(path, 0600);
}

namespace UnixPlatform {

SystemKeyMaterial::SystemKeyMaterial(std::string folder) : folder_(std::move(folder)) {}

std::vector<std::string> SystemKeyMaterial::SaltFiles() const {
    std::vector<std::string> files;
    for (const char* name : markerNames)
        files.push_back(folder_ + "/" + name);
    return files;
}

bool SystemKeyMaterial::FolderExists() const {
    struct stat status {};
    return ::stat(folder_.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void SystemKeyMaterial::EnsureFolder() const {
    if (FolderExists()) return;
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        Fail("Cannot create", folder_, errno);
}

std::string SystemKeyMaterial::GetFileModTimeSalt() const {
    EnsureFolder();
    const std::vector<std::string> markers = SaltFiles();
    {
        HeldLock lock(folder_ + "/.IDAccess");
        if (!Exists(markers[3])) {
            // A missing marker 4 beside another marker fails on that marker: none is overwritten.
            for (const std::string& marker : markers)
                if (Exists(marker)) Fail("Cannot create", marker, EEXIST);
            for (const std::string& marker : markers)
                CreateSaltFile(marker);
            SetMode(folder_, 0500);
        }
    }
    std::uint64_t salt = 0;
    for (const std::string& marker : markers)
        salt = (salt << 8) | GetTimeLSB(marker);
    return std::to_string(salt);
}

std::string SystemKeyMaterial::GetCommonKeyBase() const {
    const std::string path = KeyBaseFile();
    if (!Exists(path)) {
        EnsureFolder();
        MakeKeyBase(path);
    }
    const std::string base = ReadWholeFile(path);
    if (base.size() != keyBaseSize) Fail("The key base has the wrong size:", path, 0);
    return base;
}

IVHistory::List SystemKeyMaterial::GetIVHistory() const {
    if (!FolderExists()) return {};
    HeldLock lock(folder_ + "/.HostIDAccess");
    return IVHistory::LoadIVs(HistoryFile());
}

void SystemKeyMaterial::AddIVToFile(const std::string& name, const std::string& component) const {
    EnsureFolder();
    HeldLock lock(folder_ + "/.HostIDAccess");
    IVHistory::List list = IVHistory::LoadIVs(HistoryFile());
    if (IVHistory::AddIVToList(name, component, list)) IVHistory::SaveIVs(HistoryFile(), list);
}

void SystemKeyMaterial::PurgeIVHistory(const std::string& presentName,
                                       const std::string& component) const {
    if (!FolderExists()) return;
    HeldLock lock(folder_ + "/.HostIDAccess");
    IVHistory::List list = IVHistory::LoadIVs(HistoryFile());
    if (IVHistory::RemoveNonMatchingFromList(presentName, component, list))
        IVHistory::SaveIVs(HistoryFile(), list);
}

void SystemKeyMaterial::FixPermissionOfSaltFiles() const {
    if (!FolderExists()) return;
    HeldLock lock(folder_ + "/.IDAccess");
    for (const std::string& marker : SaltFiles())
        SetMode(marker, 0400);
    SetMode(folder_, 0500);
    lock.EnsureReadWriteForUserOnly();
}

void SystemKeyMaterial::FixPermissionOfIVHistoryFiles() const {
    if (!FolderExists()) return;
    HeldLock lock(folder_ + "/.HostIDAccess");
    SetMode(HistoryFile(), 0600);
    lock.EnsureReadWriteForUserOnly();
}

const SystemKeyMaterial& TheSystemKeyMaterial() {
    static const SystemKeyMaterial material("/var/opt/ZELCommon");
    return material;
}

const std::string& GetSystemDerivedComponentName() {
    static const std::string component = "Client";
    return component;
}

std::string GetSystemDerivedSalt() {
    return TheSystemKeyMaterial().GetFileModTimeSalt();
}

std::string GetSystemDerivedKeyBase() {
    return TheSystemKeyMaterial().GetCommonKeyBase();
}

std::string PresentComputerName() {
    return Text(ComputerName().Ref());
}

std::string GetSystemDerivedIVBase() {
    const std::string name = PresentComputerName();
    TheSystemKeyMaterial().AddIVToFile(name, GetSystemDerivedComponentName());
    return name;
}

IVHistory::List GetIVHistory() {
    return TheSystemKeyMaterial().GetIVHistory();
}

void AddIVToFile(const std::string& name, const std::string& component) {
    TheSystemKeyMaterial().AddIVToFile(name, component);
}

void PurgeIVHistory() {
    TheSystemKeyMaterial().PurgeIVHistory(PresentComputerName(), GetSystemDerivedComponentName());
}

void FixPermissionOfIVHistoryFiles() {
    TheSystemKeyMaterial().FixPermissionOfIVHistoryFiles();
}

void FixPermissionOfSaltFiles() {
    TheSystemKeyMaterial().FixPermissionOfSaltFiles();
}

} // namespace UnixPlatform
