// Action analyses: the agent's own analyses of action state. For every action (and multi-action
// group) a one-property analysis says whether the action has expired and whether it is (again)
// relevant; an old-style analysis message that follows an action is evaluated and its results
// tied to that action. Results are kept as "__{id}.qid" in the action site's data folder
// (".qtp" while a changed result waits to be posted); changed results go to the action manager
// and, as action progress, to the user interface. The report cycle resamples before every
// report; RemoveOldAnalyses clears the results of messages that no longer exist. Main thread.
#pragma once

#include <cstdint>
#include <string_view>

class FileLocation;
class MessageLocation;

// The pattern of every analysis results name: the reserved marker and anything after it.
inline constexpr std::string_view cWildCardPattern = "__*";
// The id of an action's own analysis: the action's id with bit 31 set.
inline constexpr std::uint64_t cActionAnalysisBit = 0x80000000u;
inline constexpr std::uint64_t cActionIdMask = 0x7FFFFFFFu;

// Resamples every action analysis: the advice list is passed twice, the second time for the
// multi-action group leaders; a report that must stop ends it after the current entry.
void ResampleActionAnalysis(bool force);
// Resamples the analysis of the message at `index` when it is due (`groupPass`: leaders only,
// otherwise everything else). `lastActionIndex` follows the last action met in the pass.
void ResampleOneActionAnalysis(bool force, std::uint32_t index, bool groupPass,
                               std::uint32_t& lastActionIndex);
bool NeedToRunSingleActionAnalysis(MessageLocation& location, std::uint32_t index);
bool NeedToRunGroupAnalysis(MessageLocation& leader, std::uint32_t index);
// Evaluates the one-property analysis of an action or group and hands changed results over.
void RunActionAnalysis(std::uint32_t index, MessageLocation& location, bool force, bool isGroup,
                       bool actionContent70);
// Evaluates an old-style analysis message and ties its results to its action.
void RunOldAnalysis(std::uint32_t index, MessageLocation& analysis, bool force,
                    std::uint32_t lastActionIndex);
// Finds the action of analysis `analysisId` in the site of the message at `hint`, searching from
// five entries before the hint to the end and then from the start.
bool ActionIndexFromAnalysis(std::uint64_t analysisId, std::uint32_t hint, std::uint32_t& index);
// Deletes the results files of analyses whose message is gone; nothing while a content file is
// missing (the advice list may be incomplete) or without an action site.
void RemoveOldAnalyses();
// Whether the results file at `file` belongs to a complete leaf or group leader of an action site.
bool AnalysisHasValidDravin(const FileLocation& file);
