// InspectorLibraryList: the process-wide list of inspector libraries that the evaluation
// contexts offer to the inspectors. It holds one entry, the host application,
// added at start-up before any evaluation and only read afterwards (no lock).
#pragma once

#include "foundation/core/containers/ExtensibleArray.h"
#include "foundation/formats/bytestring/Stringy.h"

#include <cstdint>

class InspectorLibraryInfo {
public:
    InspectorLibraryInfo(std::uint32_t word, const Stringy& name) : word(word), name(name) {}

    // 0 for the host application.
    std::uint32_t word;
    Stringy name;
};

class InspectorLibraryList {
public:
    // The process's list, created empty on first use.
    static InspectorLibraryList& The();

    void Add(std::uint32_t word, const Stringy& name);
    // The first entry whose name is exactly these `length` bytes (case-sensitive); null when
    // there is none.
    const InspectorLibraryInfo* Find(const unsigned char* name, std::uint32_t length) const;
    // Entry n in the order of adding; null when n is not below the number of entries.
    const InspectorLibraryInfo* FindByNumber(std::uint32_t n) const;
    std::uint32_t Count() const { return static_cast<std::uint32_t>(entries.Count()); }

    // The same on The(); the library operations of the evaluation contexts.
    static const InspectorLibraryInfo* SFind(const unsigned char* name, std::uint32_t length);
    static const InspectorLibraryInfo* SFindByNumber(std::uint32_t n);

private:
    ExtensibleArray<InspectorLibraryInfo, 2> entries;
};

// Adds the host application, "HostApplication" with the word 0, to the process's list.
void AddApplicationToModuleList();
