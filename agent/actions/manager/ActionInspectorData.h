// Small searches of the advice list that the action work shares with the inspector data.
#pragma once

#include <cstdint>

// Whether the multi-action group led by the entry at `groupIndex` holds a complete leaf with the
// action id; false for an entry that leads no group, and when a stop of the agent is requested.
bool MAGContainsAction(std::uint32_t groupIndex, std::uint64_t actionId);
// Marks the action's companion analysis (the action id with bit 0x80000000, among the four
// entries after it) for evaluation; nothing for an entry of the newer action content.
void MarkActionAnalysisForEvaluation(std::uint32_t index, std::uint64_t actionId);
