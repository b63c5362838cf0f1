// The recording stand-ins of the action and offer managers.
#include "agent/sites/advice/tests/RecordingManagers.h"

#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/MessageLocation.h"

namespace {

std::string Changed(bool changed) {
    return changed ? " changed" : " unchanged";
}

} // namespace

void RecordingActionManager::AddRelevantAction(MessageLocation& location, std::uint32_t index,
                                               bool relevanceChanged) {
    calls.push_back("add " + std::to_string(index) + Changed(relevanceChanged));
    location.SetDisplayState(location.DisplayState() | MessageLocation::relevantActionMark);
}

void RecordingActionManager::PurgeActivationConstraintOptimization(std::uint32_t index) {
    calls.push_back("purge " + std::to_string(index));
}

void RecordingActionManager::ClearRelevantActionList() {
    calls.push_back("clear");
}

void RecordingActionManager::RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) {
    calls.push_back("remove " + std::to_string(first) + " " + std::to_string(end));
}

void RecordingActionManager::LocationRelevant(const MessageLocation& location, bool relevant) {
    calls.push_back("relevant " + std::to_string(location.DravinID()) +
                    (relevant ? " true" : " false"));
}

bool RecordingActionManager::GetActionOfInterestIndex(std::uint32_t& index) {
    if (!actionRunning) return false;
    index = actionOfInterest;
    return true;
}

void RecordingOfferManager::AddVUPOffer(MessageLocation& location, std::uint32_t index,
                                        bool relevanceChanged) {
    calls.push_back("offer " + std::to_string(index) + Changed(relevanceChanged));
    location.SetDisplayState(location.DisplayState() | MessageLocation::offerMark);
}

RecordingManagers::RecordingManagers() {
    ActionManagerServices::Install(&actions);
    OfferManagerServices::Install(&offers);
}

RecordingManagers::~RecordingManagers() {
    InstallQuietActionManager();
    InstallQuietOfferManager();
}
