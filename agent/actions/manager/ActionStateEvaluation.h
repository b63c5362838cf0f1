// ActionStateEvaluation: the verdicts of the action manager on an action, and how a multi-action
// group's state moves on as its sub-actions start and end (ActionManager::UpdateActionState).
#pragma once

#include <cstdint>

class MessageLocation;
class NotationReference;

// The action-state code of a group that ended because a member failed past its retry limit.
inline constexpr std::uint8_t cGroupAbortedCode = 228;

// The group `group` (whose notation `groupState` refers to) starts sub-action `subActionNumber`:
// when `active` its state becomes active and the message counts as failed until its completion
// says otherwise; in every case its active line becomes subActionNumber + 1.
void UpdateGroupActive(bool active, NotationReference& groupState, MessageLocation& group,
                       std::uint16_t subActionNumber);

struct ActionData;
struct RelevantActionItem;

// The first verdict of an evaluation, before any header of the action is read: an action whose
// state (`actionFlags`) still waits for a restart is held with code 211, one that waits for a
// login with 212 (the restart first when both wait). A held action is constrained, recorded in
// the item's cached condition and leaves the download-pending list. Answers whether it is held.
bool HeldForRestartOrLogin(std::uint16_t actionFlags, std::uint64_t actionId, ActionData& data,
                           RelevantActionItem* item);
