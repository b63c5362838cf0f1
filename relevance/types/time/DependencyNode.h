// DependencyNode: a named global dependency registered for as long as the object lives, and
// DependsOn<node>, the fingerprint function of results that depend on it. A result that uses
// the dependency only marks its bit in the fingerprint; the dependency's state is read when the
// fingerprint is checked.
#pragma once

#include "relevance/engine/fingerprint/GlobalDependency.h"

class Fingerprinter;

class DependencyNode {
public:
    // Registers the dependency `name` (kept by pointer) whose state `fingerprint` adds.
    DependencyNode(const char* name, GlobalDependencyFunction fingerprint);
    ~DependencyNode();
    DependencyNode(const DependencyNode&) = delete;
    DependencyNode& operator=(const DependencyNode&) = delete;

    // Records the dependency in the fingerprint.
    void AddTo(Fingerprinter& fingerprinter) const;

private:
    GlobalDependencyRegistrationBlock block;
};

// The fingerprint function of results that depend on the dependency that `node()` returns.
template <const DependencyNode& (*node)()>
void DependsOn(Fingerprinter& fingerprinter) {
    node().AddTo(fingerprinter);
}
