// Test-side bases of the advice list's manager services that answer as a program without the
// managers would: every call does nothing, no action runs, no action site, sub-actions are not
// found, the offer manager is not in version-3 mode, no stop is requested and no interruption is
// the control manager's. A double derives from them and overrides what its test watches;
// QuietManagers installs them where nothing else is installed.
#pragma once

#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/AdviceList.h"

class QuietActionManagerServices : public ActionManagerServices {
public:
    void AddRelevantAction(MessageLocation&, std::uint32_t, bool) override {}
    void PurgeActivationConstraintOptimization(std::uint32_t) override {}
    void ClearRelevantActionList() override {}
    void RemoveAdviceIndices(std::uint32_t, std::uint32_t) override {}
    void LocationRelevant(const MessageLocation&, bool) override {}
    bool GetActionOfInterestIndex(std::uint32_t&) override { return false; }
    Site* GetActionSite() override { return nullptr; }
    void UpdatePerActionInstantiationState(std::uint64_t, std::uint16_t, std::uint16_t,
                                           const Instant&, std::uint16_t,
                                           std::string_view) override {}
    std::uint32_t FindSubActionAdviceListIndex(std::uint32_t, std::uint16_t) override {
        return AdviceList::TheAdviceList().Count();
    }
};

class QuietOfferManagerServices : public OfferManagerServices {
public:
    void AddVUPOffer(MessageLocation&, std::uint32_t, bool) override {}
    void RemoveAdviceIndices(std::uint32_t, std::uint32_t) override {}
    bool VUPV3() const override { return false; }
};

class QuietAdviceControlServices : public AdviceControlServices {
public:
    bool GetStopRequest() override { return false; }
    bool IsControlAction(const InspectorInterruption&) override { return false; }
};

// Install quiet services of their own in place of whatever is installed (a test that is done with
// its double leaves the quiet answers behind).
inline void InstallQuietActionManager() {
    static QuietActionManagerServices quiet;
    ActionManagerServices::Install(&quiet);
}
inline void InstallQuietOfferManager() {
    static QuietOfferManagerServices quiet;
    OfferManagerServices::Install(&quiet);
}
inline void InstallQuietAdviceControl() {
    static QuietAdviceControlServices quiet;
    AdviceControlServices::Install(&quiet);
}

// Installs the quiet services for each of the three that is not installed yet; takes them away
// again at the end of its scope.
class QuietManagers {
public:
    QuietManagers()
        : actions(!ActionManagerServices::IsInstalled()),
          offers(!OfferManagerServices::IsInstalled()),
          control(!AdviceControlServices::IsInstalled()) {
        if (actions) ActionManagerServices::Install(&quietActions);
        if (offers) OfferManagerServices::Install(&quietOffers);
        if (control) AdviceControlServices::Install(&quietControl);
    }
    ~QuietManagers() {
        if (actions) ActionManagerServices::Install(nullptr);
        if (offers) OfferManagerServices::Install(nullptr);
        if (control) AdviceControlServices::Install(nullptr);
    }
    QuietManagers(const QuietManagers&) = delete;
    QuietManagers& operator=(const QuietManagers&) = delete;

private:
    bool actions, offers, control;
    QuietActionManagerServices quietActions;
    QuietOfferManagerServices quietOffers;
    QuietAdviceControlServices quietControl;
};
