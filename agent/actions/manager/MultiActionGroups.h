// MultiActionGroups: the small operations on a multi-action group and its sub-actions, which the
// advice list links to their leader; sub-action number n (from 0) is found through the advice
// list's action manager seam (FindSubActionAdviceListIndex).
#pragma once

#include <cstdint>

// The number of sub-actions of the group at `groupIndex`.
std::uint16_t GetNumSubActions(std::uint32_t groupIndex);
// Marks constrained with `code` every sub-action of the group whose advice index is at least
// `fromIndex` and that is not constrained with that code already.
void ConstrainSubActions(std::uint32_t groupIndex, std::uint32_t fromIndex, std::uint8_t code);
