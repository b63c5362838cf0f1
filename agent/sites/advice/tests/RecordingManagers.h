// Recording stand-ins for the action manager and the offer manager: each call is kept as a line
// of text ("add 5 changed", "purge 5", "clear", "remove 10 15", "relevant 3 true", "offer 4
// unchanged"), and the stand-ins set the display marks that the real managers set. A scope
// installs them and takes them away again.
#pragma once

#include "agent/sites/advice/tests/QuietManagerServices.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingActionManager : public QuietActionManagerServices {
public:
    void AddRelevantAction(MessageLocation& location, std::uint32_t index,
                           bool relevanceChanged) override;
    void PurgeActivationConstraintOptimization(std::uint32_t index) override;
    void ClearRelevantActionList() override;
    void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) override;
    void LocationRelevant(const MessageLocation& location, bool relevant) override;
    bool GetActionOfInterestIndex(std::uint32_t& index) override;

    std::vector<std::string> calls;
    // The action of interest, when one runs.
    bool actionRunning = false;
    std::uint32_t actionOfInterest = 0;
};

class RecordingOfferManager : public QuietOfferManagerServices {
public:
    void AddVUPOffer(MessageLocation& location, std::uint32_t index,
                     bool relevanceChanged) override;
    bool VUPV3() const override { return v3; }

    std::vector<std::string> calls;
    bool v3 = false;
};

// Installs both stand-ins for the life of the scope.
class RecordingManagers {
public:
    RecordingManagers();
    ~RecordingManagers();
    RecordingManagers(const RecordingManagers&) = delete;
    RecordingManagers& operator=(const RecordingManagers&) = delete;

    RecordingActionManager actions;
    RecordingOfferManager offers;
};
