// NewEvaluationContext: switches, for the span of a scope, the site whose inspectors answer (the
// current site map), the advice list's current evaluation index and its evaluating-relevance
// flag, and restores all three when it ends.
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>

class SiteMap;

class NewEvaluationContext {
public:
    // Makes `site` (null: none) current with the given index and flag.
    NewEvaluationContext(const SiteMap* site, std::uint32_t index, bool evaluatingRelevance);
    // Leaves the index and flag alone; a non-empty site URL makes that site's map current, or no
    // site map when the URL names no site (or cannot be read).
    explicit NewEvaluationContext(ConstData siteURL);
    NewEvaluationContext(const NewEvaluationContext&) = delete;
    NewEvaluationContext& operator=(const NewEvaluationContext&) = delete;
    ~NewEvaluationContext();

private:
    const SiteMap* m_savedSite;
    std::uint32_t m_savedIndex;
    bool m_savedEvaluating;
};
