// The marks of the linked inspector families.
#include "relevance/engine/registry/InspectorFamilyMark.h"

#include <algorithm>
#include <cstddef>

namespace {

// Filled by static objects before main runs, read afterwards. The names are static texts, kept
// by their addresses: the marks cost the start of every program, their reading only a check.
std::vector<const char*>& Marks() {
    static std::vector<const char*> marks;
    return marks;
}

} // namespace

InspectorFamilyMark::InspectorFamilyMark(const char* family) {
    Marks().push_back(family);
}

std::vector<std::string> LinkedInspectorFamilies() {
    std::vector<std::string> linked(Marks().begin(), Marks().end());
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    return linked;
}

std::vector<std::string> MissingInspectorFamilies(const std::string& expected) {
    const std::vector<std::string> linked = LinkedInspectorFamilies();
    std::vector<std::string> missing;
    std::size_t start = 0;
    while (start <= expected.size()) {
        const std::size_t comma = std::min(expected.find(',', start), expected.size());
        const std::string name = expected.substr(start, comma - start);
        if (!name.empty() && !std::binary_search(linked.begin(), linked.end(), name))
            missing.push_back(name);
        start = comma + 1;
    }
    return missing;
}
