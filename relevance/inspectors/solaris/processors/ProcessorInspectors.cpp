// The processor vocabulary. Processors asked for by ordinal are cached until a clearing finds the
// cache more than six hours old; the counters and the brand are computed with them. One mutex
// guards the cache, the counters and the brand: evaluating threads and cache clearing meet here.
#include "relevance/inspectors/solaris/processors/ProcessorInspectors.h"

#include "platform/hardware/UnixProcessors.h"
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/system/InspectorText.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/numeric/Hertz.h"

#include <cerrno>
#include <mutex>
#include <vector>

namespace {

// Turns the platform's processor readings into inspector values along two paths. An ordinal is
// mapped to an id by probing ids upwards, and the processor is kept in the shared cache; an
// iteration probes the same way but carries its own reading and position and leaves the cache
// alone. Both end in the constructor that takes an id, which also fills the shared counters and
// brand when they are not yet counted. The cpupackage properties only read those counters; it is
// the making of the package value that triggers the count.
constexpr std::int32_t kProcessorIdLimit = 4096;
// In microseconds: 6 x 3600 x 1000000.
constexpr std::int64_t kCacheLifetime = 21'600'000'000;

struct ProcessorState {
    // Recursive because Processor_of holds it while constructing a processor, whose constructor
    // locks it again and calls SetupCPUGlobals, which locks it a third time.
    std::recursive_mutex lock;
    std::string brand;
    // True once a count was attempted, even if no statistics could be read; packages is then 0.
    bool counted = false;
    std::uint32_t packages = 0;
    std::uint32_t cores = 0;
    std::uint32_t threads = 0;
    std::vector<processor> cache;
    // Instant::First() stands for never cleared, so the first clearing goes ahead whatever time it
    // is given.
    Instant lastClearing = Instant::First();
};

ProcessorState& State() {
    static ProcessorState state;
    return state;
}

// The counters and the brand from the "cpu_info" statistics (those of `reading`, or read now
// when it is null), once until the cache is cleared.
void SetupCPUGlobals(UnixPlatform::ProcessorReading* reading) {
    ProcessorState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.counted) return;
    // Set before the reading, so that missing statistics are not tried again for each processor;
    // the counters then stay 0 until a clearing.
    s.counted = true;
    s.packages = s.cores = s.threads = 0;
    const auto statistics = reading != nullptr ? UnixPlatform::ReadProcessorStatistics(*reading)
                                               : UnixPlatform::ReadProcessorStatistics();
    if (!statistics) return;
    std::optional<std::uint32_t> chip;
    std::optional<std::uint32_t> core;
    for (const UnixPlatform::ProcessorStatistics& entry : *statistics) {
        if (entry.state != "on-line" || !entry.chipId) continue;
        // The three counters first count entries, not units: packages takes each online entry with
        // a chip id, cores those on the first chip seen, threads those on that chip's first core.
        // Two chips of four cores with two threads each give 16, 8 and 2.
        ++s.packages;
        const auto chipId = static_cast<std::uint32_t>(*entry.chipId);
        if (!chip) chip = chipId;
        if (chipId != *chip) continue;
        ++s.cores;
        if (entry.coreId) {
            const auto coreId = static_cast<std::uint32_t>(*entry.coreId);
            if (!core) core = coreId;
            if (coreId != *core) continue;
        } else if (core) {
            // An entry without a core id counts as a thread only while no core id has been seen on
            // the chip.
            continue;
        }
        ++s.threads;
        // The last brand found on the first core wins; an entry without one leaves the earlier
        // brand in place.
        if (entry.brand) s.brand = *entry.brand;
    }
    // The minimum of 1 keeps the divisions below defined. Statistics without a countable entry
    // thus give one package, one core and one thread.
    if (s.packages == 0) s.packages = 1;
    if (s.cores == 0) s.cores = 1;
    if (s.threads == 0) s.threads = 1;
    // Always divide: with one thread per core the package counter would otherwise stay the
    // number of online processors.
    s.packages /= s.cores;
    // Must follow the package division, which needs cores to still hold all threads of the first
    // chip: 16 / 8 = 2 packages, then 8 / 2 = 4 cores. threads is per core already.
    s.cores /= s.threads;
}

long ConfiguredCount() {
    return UnixPlatform::ConfiguredProcessorCount();
}

// The id of the processor of ordinal n, the n-th id that exists; NoSuchObject when n is 0, above
// the configured count, or beyond the ids that exist.
std::int32_t IdOfOrdinal(std::uint32_t n, UnixPlatform::ProcessorReading& reading) {
    const long configured = ConfiguredCount();
    // A negative count is tested before the cast, which would turn it into a huge limit that lets
    // every n through.
    if (n == 0 || configured < 0 || n > static_cast<unsigned long>(configured))
        throw NoSuchObject();
    std::uint32_t counted = 0;
    // With the ids 0, 1, 8 and 9, ordinal 3 passes over 2 to 7 and gives 8. Ids from 4096 up are
    // not tried.
    for (std::int32_t candidate = 0; candidate < kProcessorIdLimit; ++candidate) {
        // Only -1 together with EINVAL means that the id does not exist, so a value left by an
        // earlier call must not linger. Any other failure still counts as an existing id.
        errno = 0;
        if (reading.Status(candidate) == -1 && errno == EINVAL) continue;
        if (++counted == n) return candidate;
    }
    throw NoSuchObject();
}

const char* StateText(int state) {
    switch (state) {
    case UnixPlatform::processorOnline:
        return "online";
    case UnixPlatform::processorOffline:
        return "offline";
    case UnixPlatform::processorPoweredOff:
        return "poweroff";
    default:
        return "unknown";
    }
}

} // namespace

// The markers go first because the vendor tests need a space right after the name: "Intel(R)
// Xeon(R) CPU E5-2680 v4" becomes "Intel Xeon CPU E5-2680 v4" and then "Xeon". A brand of another
// vendor loses only its markers.
std::string FamilyNameOfBrand(std::string brand) {
    for (const std::string marker : {"(R)", "(TM)", "(r)", "(tm)"}) {
        for (auto at = brand.find(marker); at != std::string::npos; at = brand.find(marker)) {
            const std::string after = brand.substr(at + marker.size());
            brand = brand.substr(0, at);
            // A space takes the marker's place unless one follows already, so "Vendor(R)Model"
            // does not run together; a marker at the very end leaves a trailing space.
            if (after.empty() || after.front() != ' ') brand += ' ';
            brand += after;
        }
    }
    if (brand.compare(0, 6, "Intel ") == 0) {
        brand.erase(0, 6);
        if (const auto cut = brand.find(" CPU"); cut != std::string::npos) brand.resize(cut);
    }
    if (brand.compare(0, 4, "AMD ") == 0) {
        brand.erase(0, 4);
        if (const auto cut = brand.find(" Processor"); cut != std::string::npos) brand.resize(cut);
    }
    return brand;
}

processor::processor(std::uint32_t n) : processor(n, UnixPlatform::ReadProcessors()) {}

// The same reading serves to find the id and then to fill the fields, so the processor files are
// not read twice.
processor::processor(std::uint32_t n, UnixPlatform::ProcessorReading&& reading)
    : processor(n, IdOfOrdinal(n, reading), reading) {}

processor::processor(std::uint32_t n, std::int32_t existingId,
                     UnixPlatform::ProcessorReading& reading)
    : ordinal(n) {
    UnixPlatform::ProcessorInformation info;
    if (!UnixPlatform::ProcessorInfo(existingId, info, reading)) throw NoSuchObject();
    id = existingId;
    state = StateText(info.state);
    type = info.type;
    fpuType = info.fpuTypes;
    clockMHz = info.clockMHz;
    ProcessorState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Counts from the reading at hand, but only if nothing is counted yet. The brand taken below
    // is therefore one shared text, not one per id.
    SetupCPUGlobals(&reading);
    if (!s.brand.empty()) {
        brand = s.brand;
        familyName = FamilyNameOfBrand(s.brand);
    }
}

void ClearProcessorCache(Instant& now, void*) {
    ProcessorState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const bool neverCleared = s.lastClearing == Instant::First();
    // An earlier `now` is caught before the subtraction, so a clock set back empties the cache
    // instead of prolonging it. Exactly six hours is not yet stale.
    const bool stale = neverCleared || now < s.lastClearing ||
                       (now - s.lastClearing).Microseconds() > kCacheLifetime;
    if (!stale) return;
    s.lastClearing = now;
    s.cache.clear();
    // Only the flag falls here: the counter values and the brand stay until the next count
    // replaces them.
    s.counted = false;
}

namespace {

// The processor of an ordinal given as a 64-bit number, from the cache.
bool Processor_of(InspectorResult<processor> result, std::uint64_t n) {
    const long configured = ConfiguredCount();
    // All 64 bits count: a number beyond 32 bits is no ordinal, not the ordinal of its low bits.
    if (n == 0 || configured < 0 || n > static_cast<std::uint64_t>(configured)) return false;
    const auto ordinal = static_cast<std::uint32_t>(n);
    ProcessorState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    for (const processor& cached : s.cache)
        if (cached.ordinal == ordinal) {
            result.Construct(cached);
            return true;
        }
    // When no id exists for the ordinal the constructor throws before the push, so a failed lookup
    // leaves no entry. Holding the lock during the reading keeps two threads from adding the same
    // ordinal.
    s.cache.push_back(processor(ordinal));
    result.Construct(s.cache.back());
    return true;
}

processor Processor_of_world() {
    // Read before the lock is taken, so another thread may cache ordinal 1 in the meantime; the
    // search below then returns that entry and adds no second one.
    processor found(1);
    {
        ProcessorState& s = State();
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        for (const processor& cached : s.cache)
            if (cached.ordinal == 1) return cached;
        s.cache.push_back(found);
    }
    return found;
}

// Walks the ids once: the configured count and the processor files are read at the start (each
// processor's status the first time it is needed), and each processor continues the search for
// existing ids where the one before it stopped.
class processor_iterator {
public:
    void Start() {
        next_ = 1;
        candidate_ = 0;
        configured_ = ConfiguredCount();
        reading_ = UnixPlatform::ReadProcessors();
    }
    bool Finished() { return configured_ < 0 || next_ > static_cast<unsigned long>(configured_); }
    processor Next() {
        for (; candidate_ < kProcessorIdLimit; ++candidate_) {
            errno = 0;
            if (reading_.Status(candidate_) == -1 && errno == EINVAL) continue;
            // Both positions advance before the constructor body runs, so the next call starts
            // behind this id even if this one throws.
            return processor(next_++, candidate_++, reading_);
        }
        // Reached when fewer ids exist below the limit than the configured count announces.
        throw NoSuchObject();
    }

private:
    std::uint32_t next_ = 1;
    std::int32_t candidate_ = 0;
    long configured_ = -1;
    UnixPlatform::ProcessorReading reading_;
};

inspector_string TextOrNone(const std::string& text) {
    if (text.empty()) throw NoSuchObject();
    return UTF8String(text);
}

inspector_string Type_of(Of, const processor& p) {
    return TextOrNone(p.type);
}
hertz Speed_of(Of, const processor& p) {
    if (p.clockMHz == 0) throw NoSuchObject();
    // Widened first: 5000 MHz is 5000000000 hertz, too large for 32 bits.
    return hertz(static_cast<std::int64_t>(p.clockMHz) * 1000000);
}
integer Id_of(Of, const processor& p) {
    if (p.id == -1) throw NoSuchObject();
    return integer(p.id);
}
integer Number_of(Of, const processor& p) {
    if (p.id == -1) throw NoSuchObject();
    return integer(static_cast<std::int64_t>(p.ordinal));
}
inspector_string State_of(Of, const processor& p) {
    return TextOrNone(p.state);
}
inspector_string Fputype_of(Of, const processor& p) {
    return TextOrNone(p.fpuType);
}
inspector_string Brand_of(Of, const processor& p) {
    return TextOrNone(p.brand);
}
inspector_string FamilyName_of(Of, const processor& p) {
    // Without a brand there is no family name, and the processor type answers instead.
    return TextOrNone(p.familyName.empty() ? p.type : p.familyName);
}

cpupackage CPUPackage_of_world() {
    // Counts now if needed, as the counter properties below never do so themselves.
    SetupCPUGlobals(nullptr);
    return cpupackage();
}

// The counters as one consistent reading; packages 0 means no result.
struct Counters {
    std::uint32_t packages, cores, threads;
};
// Copies all three under one lock, so that a count running in another thread cannot mix old and
// new values.
Counters Read() {
    ProcessorState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return {s.packages, s.cores, s.threads};
}

bool CountOfPackages(InspectorResult<integer> result, Of, const cpupackage&) {
    const Counters c = Read();
    if (c.packages == 0) return false;
    result.Construct(integer(static_cast<std::int64_t>(c.packages)));
    return true;
}
bool CoresOfPackages(InspectorResult<integer> result, Of, const cpupackage&) {
    const Counters c = Read();
    if (c.packages == 0) return false;
    result.Construct(integer(static_cast<std::int64_t>(c.cores)));
    return true;
}
bool ThreadsOfPackages(InspectorResult<integer> result, Of, const cpupackage&) {
    const Counters c = Read();
    if (c.packages == 0) return false;
    // threads is per core, so the product is the threads of one package: 2 x 4 = 8.
    result.Construct(integer(static_cast<std::int64_t>(c.threads) * c.cores));
    return true;
}
bool SMTCapablePackages(InspectorResult<boolean>, Of, const cpupackage&) {
    // Gives no result rather than the value False, so "exists smt capable" is what answers False.
    return false;
}
bool SMTEnabledPackages(InspectorResult<boolean> result, Of, const cpupackage&) {
    const Counters c = Read();
    if (c.packages == 0) return false;
    result.Construct(boolean(c.threads != 1));
    return true;
}

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

CacheRegistrationBlock cacheRegistration(&ClearProcessorCache, nullptr);
const Type<processor, FingerprintingChoice::notFingerprinted> processorType;
const Prop mainProcessor("main processor", "main processors", &Processor_of_world);
// The singular with a number goes through the cache; the plural registered next walks the ids
// afresh.
const NumberedGlobalProperty<processor> processorByIndex("processor", "processors", &Processor_of);
const IteratedPropertyOfWorld<processor_iterator, processor>
    processors("processor", "processors", &processor_iterator::Start, &processor_iterator::Finished,
               &processor_iterator::Next, pure);
const Prop type("type", "types", &Type_of);
const Prop family("family", "families", &Type_of);
const Prop model("model", "models", &Type_of);
const Prop speed("speed", "speeds", &Speed_of);
const Prop id("id", "ids", &Id_of);
const Prop index("index", "indexes", &Number_of);
const Prop state("state", "states", &State_of);
const Prop fputype("fputype", "fputypes", &Fputype_of);
const Prop brand("brand string", "brand strings", &Brand_of);
const Prop familyName("family name", "family names", &FamilyName_of);
const Type<cpupackage, FingerprintingChoice::notFingerprinted> cpupackageType;
const Prop cpupackages("cpupackage", "cpupackages", &CPUPackage_of_world);
const Prop count("count", "counts", &CountOfPackages);
const Prop cores("core", "cores", &CoresOfPackages);
const Prop threads("thread", "threads", &ThreadsOfPackages);
const Prop smtCapable("smt capable", "smt capables", &SMTCapablePackages);
const Prop smtEnabled("smt enabled", "smt enableds", &SMTEnabledPackages);

} // namespace
