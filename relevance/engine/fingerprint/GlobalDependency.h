// Global dependencies: named pieces of computer-wide state (the time zone, the current date, the
// computer's identity...) that a result can depend on. An inspector file registers each one in a
// block it owns for the life of the file; a fingerprint records a used dependency as the bit of
// its number, and the dependency's current state is read only when the fingerprint is checked.
//
// Numbers are positions in the registry sorted by name. The registry is renumbered at once by
// every registration and unregistration, on the registering thread, so that evaluations only
// ever read it: no evaluating thread sorts or numbers it. Registration and lookups are guarded
// by one reader-writer lock, so a late registration cannot corrupt a concurrent lookup either;
// it still changes the numbers, which makes existing fingerprints count as changed.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/errors/EngineErrors.h"

#include <cstddef>
#include <cstdint>

class Fingerprinter;

using GlobalDependencyFunction = void (*)(Fingerprinter&);

class GlobalDependency {
public:
    // Numbers below this have a bit of their own in a fingerprint.
    static constexpr std::uint32_t bitCount = 31;
    // The number of a dependency that is not (or no longer) registered.
    static constexpr std::uint32_t unnumbered = 0xFFFFFFFFu;

    GlobalDependency(ConstData name, GlobalDependencyFunction fingerprint)
        : name(name), fingerprint(fingerprint) {}
    GlobalDependency(const GlobalDependency&) = delete;
    GlobalDependency& operator=(const GlobalDependency&) = delete;

    ConstData Name() const { return name; }
    // Adds the dependency's current state (nothing when it has no function).
    void Fingerprint(Fingerprinter& fingerprinter) const {
        if (fingerprint != nullptr) fingerprint(fingerprinter);
    }

private:
    friend class GlobalDependencyRegistry;

    ConstData name;
    GlobalDependencyFunction fingerprint;
    std::uint32_t number = unnumbered; // guarded by the registry's lock
};

// The caller-owned storage of one registration. Destroying a block that still holds a
// dependency unregisters it.
class GlobalDependencyRegistrationBlock {
public:
    static constexpr std::size_t size = 128;
    static_assert(sizeof(GlobalDependency) <= size);

    GlobalDependencyRegistrationBlock() = default;
    ~GlobalDependencyRegistrationBlock();
    GlobalDependencyRegistrationBlock(const GlobalDependencyRegistrationBlock&) = delete;
    GlobalDependencyRegistrationBlock& operator=(const GlobalDependencyRegistrationBlock&) = delete;

    // The dependency the block holds; null when it holds none.
    GlobalDependency* Dependency() const { return dependency; }

private:
    friend void Register_Global_Dependency(GlobalDependencyRegistrationBlock*, unsigned long,
                                           const char*, GlobalDependencyFunction);
    friend void Unregister_Global_Dependency(GlobalDependencyRegistrationBlock*);

    alignas(std::max_align_t) std::byte storage[size];
    GlobalDependency* dependency = nullptr;
};

// Places a dependency named `name` (NUL-terminated, kept by pointer; null is the empty name) in
// the block and registers it; a block that holds a dependency is unregistered first. Throws
// GlobalDependencyRegistrationBlockTooSmall, registering nothing, for a null block or a
// `blockSize` below the record's size.
void Register_Global_Dependency(GlobalDependencyRegistrationBlock* block, unsigned long blockSize,
                                const char* name, GlobalDependencyFunction fingerprint);
// Removes the block's dependency from the registry and destroys it; nothing for a block that
// holds none, and nothing to the registry once it has been destroyed at exit.
void Unregister_Global_Dependency(GlobalDependencyRegistrationBlock* block);
// Accumulates the block's dependency (nothing for an empty block).
void Fingerprint_Global(Fingerprinter* fingerprinter,
                        const GlobalDependencyRegistrationBlock* block);

// The dependency's number in the registry; GlobalDependency::unnumbered when it is not in it.
std::uint32_t GlobalDependencyNumber(const GlobalDependency& dependency);

// What a lookup by number gives: a copy of the dependency's name and function, taken under the
// registry's lock, so that calling the function needs no lock.
struct GlobalDependencyEntry {
    ConstData name;
    GlobalDependencyFunction fingerprint = nullptr;
    bool found = false;
};
// The dependency numbered `n`; not found when n is not below the registry's size or there is no
// registry.
GlobalDependencyEntry LookupGlobalDependency(std::uint32_t n);
// The number of registered dependencies.
std::uint32_t GlobalDependencyCount();
