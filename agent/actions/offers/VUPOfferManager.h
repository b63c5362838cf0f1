// VUPOfferManager: the self-service offer manager, which takes offers and their action texts to
// the user interfaces. This first form has no offers to show: a pass of its work does nothing.
// Its work is virtual so that a test can install its own manager (Install). Main thread only.
#pragma once

class VUPOfferManager {
public:
    VUPOfferManager() = default;
    virtual ~VUPOfferManager();
    VUPOfferManager(const VUPOfferManager&) = delete;
    VUPOfferManager& operator=(const VUPOfferManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static VUPOfferManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(VUPOfferManager* manager);

    // One pass of offer work.
    virtual void DoWork() {}
};
