// MultiActionGroups: the small operations on a multi-action group and its sub-actions, which the
// advice list links to their leader; sub-action number n (from 0) is found through the advice
// list's action manager seam (FindSubActionAdviceListIndex).
#pragma once

#include <cstdint>

struct ActionData;
class ActionGroupHeaderSet;
class GroupActivationConstraint;
class GuardReceiverBase;
class MessageLocation;

// The number of sub-actions of the group at `groupIndex`.
std::uint16_t GetNumSubActions(std::uint32_t groupIndex);
// Marks constrained with `code` every sub-action of the group whose advice index is at least
// `fromIndex` and that is not constrained with that code already.
void ConstrainSubActions(std::uint32_t groupIndex, std::uint32_t fromIndex, std::uint8_t code);

// Evaluates the relevance of the sub-action `sub` (at `subIndex`, id `subId`) afresh and applies
// it to the advice list. True when it is a relevant action. False with `goOn` set when the group
// may pass over it: it is no longer relevant, or it is an analysis. A message of any other kind
// leaves the download-pending list and raises ActionSyntaxError "Non-specific syntax error.".
bool ResampleRelevance(MessageLocation& sub, std::uint32_t subIndex, const std::uint64_t& subId,
                       bool& goOn);
// Tests the group's activation constraint for the sub-action `sub` through `guard`, with the
// sub-action's content as the origin and its site as the current site. False, with `goOn` and
// `skipped` set, when it does not hold: the sub-action is added to `constraint` (when given) with
// its position in the group and its site, the group's constraint as the relevance to watch.
bool CheckUserConstraint(const ActionData& sub, const ActionGroupHeaderSet& headers,
                         std::uint32_t subIndex, std::uint32_t groupIndex, bool& goOn,
                         bool& skipped, GroupActivationConstraint* constraint,
                         GuardReceiverBase& guard);
