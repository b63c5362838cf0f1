// The SVR4 package cache: learning the package directory, the refresh rule and the build.
#include "relevance/inspectors/svr4/PackageCache.h"

#include "foundation/io/fileerrors/FileIOError.h"
#include "platform/adm/UnixPackageAdmin.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/svr4/PkginfoFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>

namespace {

// The agent's own package, whose lookup tells where the package directory is.
constexpr const char* agentPackage = "ZELagent";
// The scan looks for an interruption before every this many entries.
constexpr unsigned entriesBetweenInterruptionChecks = 32;
// What the line buffer grows by beyond the file being read.
constexpr std::size_t lineBufferSlack = 4096;

// Set whenever the engine clears its caches: the next refresh may look at the directory.
constinit std::atomic<bool> enableBuild{true};

struct CacheState {
    std::mutex mutex;
    // The directory has changed since the last build.
    bool changed = true;
    // The package directory has not been learned yet.
    bool firstTime = true;
    std::optional<std::string> packageinfoDir;
    std::uint32_t packageinfoDirChangeTime = 0;
    // The last generation that a build completed; none before.
    PackageCacheShare cache;
};

CacheState& State() {
    static CacheState state;
    return state;
}

// Asks the package administration for the agent's own package; on success the directory it
// looked in is the package directory from now on.
void LearnPackageDirectory(CacheState& state) {
    struct UnixPlatform::pkginfo info;
    if (UnixPlatform::pkginfo(&info, agentPackage, nullptr, nullptr) != 0) return;
    if (UnixPlatform::pkgdir == nullptr) return;
    state.packageinfoDir = UnixPlatform::pkgdir;
    state.firstTime = false;
}

// Sets enableBuild again when it goes out of scope, unless dismissed.
class BuildStaysEnabled {
public:
    BuildStaysEnabled() = default;
    ~BuildStaysEnabled() {
        if (armed) enableBuild.store(true);
    }
    BuildStaysEnabled(const BuildStaysEnabled&) = delete;
    BuildStaysEnabled& operator=(const BuildStaysEnabled&) = delete;
    void Dismiss() { armed = false; }

private:
    bool armed = true;
};

// Closes a directory stream.
struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using OwnedDirectory = std::unique_ptr<DIR, DirectoryCloser>;

} // namespace

std::optional<std::string_view> PackageCacheGeneration::FindPatchId(std::string_view text) const {
    const auto found = patchIdIndex.find(text);
    if (found == patchIdIndex.end()) return std::nullopt;
    return *found;
}

void PackageCacheGeneration::AddPatchId(std::string_view id) {
    if (patchIdIndex.insert(id).second) patchIds.push_back(id);
}

PackageCacheBuilder::PackageCacheBuilder() : lock(State().mutex) {
    // The flag is taken now and given back on every way out but a completed build, so that an
    // engine cache clear that comes while this refresh runs is kept for the next one.
    if (enableBuild.exchange(false)) {
        BuildStaysEnabled stayEnabled;
        if (Refresh()) stayEnabled.Dismiss();
    }
    current = State().cache;
    if (!current) throw NoSuchObject();
}

bool PackageCacheBuilder::Refresh() {
    CacheState& state = State();
    if (state.firstTime) LearnPackageDirectory(state);
    if (!state.packageinfoDir) throw NoSuchObject();
    struct stat status {};
    if (::stat(state.packageinfoDir->c_str(), &status) != 0) throw NoSuchObject();
    const auto changeTime = static_cast<std::uint32_t>(status.st_ctime);
    if (changeTime != state.packageinfoDirChangeTime) {
        state.changed = true;
        state.packageinfoDirChangeTime = changeTime;
    }
    // An unchanged directory leaves a build allowed: every refresh looks again until it changes.
    // So does a build that fails part-way: the change is still to be read.
    if (!state.changed || !BuildPackageCache()) return false;
    state.changed = false;
    return true;
}

PackageCacheBuilder::~PackageCacheBuilder() = default;

bool PackageCacheBuilder::BuildPackageCache() {
    CacheState& state = State();
    const OwnedDirectory directory(::opendir(state.packageinfoDir->c_str()));
    if (!directory) throw NoSuchObject();
    auto generation = std::make_shared<PackageCacheGeneration>();
    generation->packageDir = *state.packageinfoDir;
    generation->changeTime = state.packageinfoDirChangeTime;
    try {
        for (unsigned entries = 1;; ++entries) {
            if (entries % entriesBetweenInterruptionChecks == 0) Check_For_Inspector_Interruption();
            errno = 0;
            const dirent* entry = ::readdir(directory.get());
            if (entry == nullptr) {
                if (errno != 0) throw FileIOError(0);
                break;
            }
            const std::string_view name(entry->d_name);
            if (!name.starts_with('.')) ReadPackage(*generation, name);
        }
    } catch (const FileIOError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::sort(generation->patchIds.begin(), generation->patchIds.end(), PatchIdLess);
    state.cache = std::move(generation);
    return true;
}

void PackageCacheBuilder::ReadPackage(PackageCacheGeneration& generation, std::string_view name) {
    std::optional<OpenedPkginfo> opened = OpenPkginfo(generation.packageDir, name);
    if (!opened) return;
    lineBuffer.MakeRoomFor(opened->size, lineBufferSlack);
    const std::size_t firstNewId = generation.patchIdTexts.size();
    std::unique_ptr<pkginfoItem> record =
        ReadPkginfo(opened->file.Get(), lineBuffer, std::string(name), generation.patchIdTexts);
    if (!record) return;
    generation.packages.push_back(std::move(record));
    for (std::size_t i = firstNewId; i < generation.patchIdTexts.size(); ++i)
        generation.AddPatchId(generation.patchIdTexts[i]);
}

void EnableClearPackageCache(Instant&, void*) {
    enableBuild.store(true);
}

void ResetPackageCacheForTesting() {
    CacheState& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.changed = true;
    state.firstTime = true;
    state.packageinfoDir.reset();
    state.packageinfoDirChangeTime = 0;
    state.cache.reset();
    enableBuild.store(true);
}
