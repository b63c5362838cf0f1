// Small searches of the advice list that the action work shares with the inspector data.
#pragma once

#include <cstdint>
#include <string>

class MessageLocation;

// No advice-list entry carries the action id (or the search was stopped).
class NoSuchAction {};

// Whether the multi-action group led by the entry at `groupIndex` holds a complete leaf with the
// action id; false for an entry that leads no group, and when a stop of the agent is requested.
bool MAGContainsAction(std::uint32_t groupIndex, std::uint64_t actionId);
// Marks the action's companion analysis (the action id with bit 0x80000000, among the four
// entries after it) for evaluation; nothing for an entry of the newer action content.
void MarkActionAnalysisForEvaluation(std::uint32_t index, std::uint64_t actionId);

// The complete entry of an action site with the action id that is a leaf or a group leader, and
// its index; NoSuchAction when there is none, or when a stop of the agent is requested first.
const MessageLocation& SearchAdviceList(std::uint64_t id, std::uint32_t& index);
// The action's entry, found through the relevant-action list or else by SearchAdviceList. With
// `mustBeRelevant` an entry that is not relevant raises RelevantActionNotFound.
const MessageLocation& FindActionLocation(std::uint64_t id, bool mustBeRelevant,
                                          std::uint32_t& index);

// The parameter lookup of the action inspectors: the running action's parameters, or else those
// of the action being prepared. False when neither has the name.
bool ActionParameterFind(const std::string& name, std::string& value);
