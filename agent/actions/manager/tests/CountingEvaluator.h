// An evaluator of relevance on demand for the action manager's tests: every message it is asked
// about is relevant, and the ids asked about are kept in order.
#pragma once

#include "agent/sites/advice/DravinRelevance.h"
#include "agent/sites/content/MessageLocation.h"

#include <cstdint>
#include <vector>

namespace ManagerTesting {

struct CountingEvaluator : DravinRelevanceEvaluator {
    DravinRelevance Evaluate(MessageLocation& location, std::uint32_t) override {
        evaluated.push_back(location.DravinID());
        DravinRelevance relevance;
        relevance.result.relevant = true;
        return relevance;
    }
    std::vector<std::uint64_t> evaluated;
};

} // namespace ManagerTesting
