// The process-wide registry of global dependencies: a vector of pointers to the registered
// dependencies kept sorted by name and numbered after every change.
#include "relevance/engine/fingerprint/GlobalDependency.h"

#include "relevance/engine/fingerprint/Fingerprinter.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <utility>
#include <vector>

class GlobalDependencyRegistry {
public:
    GlobalDependencyRegistry() { entries.reserve(GlobalDependency::bitCount); }

    void Add(GlobalDependency& dependency) {
        std::unique_lock lock(mutex);
        entries.push_back(&dependency);
        Renumber();
    }
    void Remove(GlobalDependency& dependency) {
        std::unique_lock lock(mutex);
        // Only this registration goes: another one of the same name keeps its place.
        std::erase(entries, &dependency);
        dependency.number = GlobalDependency::unnumbered;
        Renumber();
    }
    std::uint32_t NumberOf(const GlobalDependency& dependency) {
        std::shared_lock lock(mutex);
        return dependency.number;
    }
    GlobalDependencyEntry Lookup(std::uint32_t n) {
        std::shared_lock lock(mutex);
        if (n >= entries.size()) return {};
        return {entries[n]->name, entries[n]->fingerprint, true};
    }
    std::uint32_t Count() {
        std::shared_lock lock(mutex);
        return static_cast<std::uint32_t>(entries.size());
    }

private:
    // Sorts by name (unsigned bytes, a prefix first) and gives each its index as number.
    void Renumber() {
        std::stable_sort(
            entries.begin(), entries.end(),
            [](const GlobalDependency* a, const GlobalDependency* b) { return a->name < b->name; });
        for (std::uint32_t i = 0; i < entries.size(); ++i)
            entries[i]->number = i;
    }

    std::shared_mutex mutex;
    std::vector<GlobalDependency*> entries;
};

namespace {

// Constant-initialised, so both stay meaningful while other statics are destroyed at exit.
GlobalDependencyRegistry* theRegistry = nullptr;
bool registryDestroyed = false;

struct RegistryOwner {
    ~RegistryOwner() {
        delete theRegistry;
        theRegistry = nullptr;
        registryDestroyed = true;
    }
};

// The registry, created on the first registration. Its owner is a function static built at
// that moment, so it is destroyed after everything registered later has been unregistered.
GlobalDependencyRegistry* RegistryForRegistration() {
    static RegistryOwner owner;
    if (theRegistry == nullptr && !registryDestroyed) theRegistry = new GlobalDependencyRegistry;
    return theRegistry;
}

} // namespace

GlobalDependencyRegistrationBlock::~GlobalDependencyRegistrationBlock() {
    Unregister_Global_Dependency(this);
}

void Register_Global_Dependency(GlobalDependencyRegistrationBlock* block, unsigned long blockSize,
                                const char* name, GlobalDependencyFunction fingerprint) {
    if (block == nullptr || blockSize < sizeof(GlobalDependency))
        throw GlobalDependencyRegistrationBlockTooSmall();
    Unregister_Global_Dependency(block);
    GlobalDependencyRegistry* registry = RegistryForRegistration();
    auto* dependency = ::new (static_cast<void*>(block->storage))
        GlobalDependency(ConstData(ConstCString(name)), fingerprint);
    block->dependency = dependency;
    if (registry != nullptr) registry->Add(*dependency);
}

void Unregister_Global_Dependency(GlobalDependencyRegistrationBlock* block) {
    if (block == nullptr || block->dependency == nullptr) return;
    GlobalDependency* dependency = std::exchange(block->dependency, nullptr);
    if (theRegistry != nullptr) theRegistry->Remove(*dependency);
    dependency->~GlobalDependency();
}

void Fingerprint_Global(Fingerprinter* fingerprinter,
                        const GlobalDependencyRegistrationBlock* block) {
    if (block != nullptr && block->Dependency() != nullptr)
        fingerprinter->AccumulateGlobalDependency(*block->Dependency());
}

std::uint32_t GlobalDependencyNumber(const GlobalDependency& dependency) {
    if (theRegistry == nullptr) return GlobalDependency::unnumbered;
    return theRegistry->NumberOf(dependency);
}

GlobalDependencyEntry LookupGlobalDependency(std::uint32_t n) {
    if (theRegistry == nullptr) return {};
    return theRegistry->Lookup(n);
}

std::uint32_t GlobalDependencyCount() {
    return theRegistry == nullptr ? 0 : theRegistry->Count();
}
