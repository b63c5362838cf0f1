// InspectorLibraryList: adding and the two lookups.
#include "agent/eval/context/InspectorLibraryList.h"

#include <cstring>

InspectorLibraryList& InspectorLibraryList::The() {
    static InspectorLibraryList list;
    return list;
}

void InspectorLibraryList::Add(std::uint32_t word, const Stringy& name) {
    entries.Emplace(word, name);
}

const InspectorLibraryInfo* InspectorLibraryList::Find(const unsigned char* name,
                                                       std::uint32_t length) const {
    for (std::size_t i = 0; i < entries.Count(); ++i) {
        const InspectorLibraryInfo& entry = entries[i];
        if (entry.name.Length() != length) continue;
        if (length == 0 || std::memcmp(entry.name.Data(), name, length) == 0) return &entry;
    }
    return nullptr;
}

const InspectorLibraryInfo* InspectorLibraryList::FindByNumber(std::uint32_t n) const {
    return n < entries.Count() ? &entries[n] : nullptr;
}

const InspectorLibraryInfo* InspectorLibraryList::SFind(const unsigned char* name,
                                                        std::uint32_t length) {
    return The().Find(name, length);
}

const InspectorLibraryInfo* InspectorLibraryList::SFindByNumber(std::uint32_t n) {
    return The().FindByNumber(n);
}

void AddApplicationToModuleList() {
    InspectorLibraryList::The().Add(0, Stringy("HostApplication"));
}
