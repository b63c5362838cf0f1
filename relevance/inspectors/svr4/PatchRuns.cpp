// Runs of sorted patch ids.
#include "relevance/inspectors/svr4/PatchRuns.h"

#include <algorithm>

// Without a "-", find returns npos, the largest size_t, so min falls back to the length: "444444"
// and "444444-02" both give 6.
std::size_t BaseLength(std::string_view id) {
    return std::min(id.find('-'), id.size());
}

// The size test must come first, as it keeps id[baseLength] in range; an id equal to the base
// fails it.
bool ExtendsBase(std::string_view id, std::string_view base, std::size_t baseLength) {
    return id.size() > baseLength && id[baseLength] == '-' &&
           id.substr(0, baseLength) == base.substr(0, baseLength);
}

std::span<const std::string_view> RunAt(std::span<const std::string_view> ids, std::size_t start) {
    const std::string_view first = ids[start];
    const std::size_t baseLength = BaseLength(first);
    // The first id joins untested, so in 444444, 444444-02 the bare id heads a run of two. FindRun
    // tests every id and returns only 444444-02.
    std::size_t end = start + 1;
    while (end < ids.size() && ExtendsBase(ids[end], first, baseLength))
        ++end;
    return ids.subspan(start, end - start);
}

std::optional<std::span<const std::string_view>> FindRun(std::span<const std::string_view> ids,
                                                         std::string_view text) {
    const std::size_t baseLength = BaseLength(text);
    const auto begin = std::find_if(ids.begin(), ids.end(), [&](std::string_view id) {
        return ExtendsBase(id, text, baseLength);
    });
    if (begin == ids.end()) return std::nullopt;
    const auto end = std::find_if(
        begin, ids.end(), [&](std::string_view id) { return !ExtendsBase(id, text, baseLength); });
    const std::span<const std::string_view> run(begin, end);
    const bool exact = baseLength < text.size();
    // "111111-02" finds the run 111111-01, 111111-03 but equals neither id, so the answer is none.
    if (exact && std::find(run.begin(), run.end(), text) == run.end()) return std::nullopt;
    return run;
}

std::optional<std::size_t> RevisionPosition(std::string_view first) {
    const std::size_t baseLength = BaseLength(first);
    // "111111-01" gives 7, the index of "01".
    if (baseLength == 0 || baseLength == first.size()) return std::nullopt;
    return baseLength + 1;
}
