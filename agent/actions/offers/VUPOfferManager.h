// VUPOfferManager: the self-service offer manager of the version-3 offer mode. Actions that
// operators publish as offers are not run by the agent on its own: they are shown to console
// users, and run when a user accepts them. The manager keeps one entry per offered content
// message, announces each new offer to the user-interface manager with its title, category,
// description and flags, sends the action script of an offer when the action has been active or
// the user accepted it, reports relevance changes of offers, evaluates again the offers that share
// a correlation tag, and withdraws the offers whose messages leave the advice list.
//
// The content store hands it offers (AddVUPOffer, through OfferManagerServices), the action
// manager acceptances and removed advice indices, and the service loop calls DoWork once per
// pass. Every item goes to the user-interface manager's queue. While the version-3 mode is off
// nothing is tracked, changed or sent. Failures of one offer's step are written to the debug log
// and the work goes on. Main thread only; no locks.
#pragma once

#include "agent/sites/advice/ManagerServices.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

class MessageFile;
class MessageLocation;
class OfferAgentServices;
class OfferHeaderReader;
struct OfferGroupHeaders;

// One tracked offer.
struct VUPOfferItem {
    std::uint32_t adviceIndex = 0;
    std::uint64_t actionId = 0;
    // The message's relevant flag when last seen.
    bool relevant = false;
    // The action script was sent.
    bool bodySent = false;
    // The offer was announced.
    bool offerSent = false;
    // The user's acceptance of the current instance stands.
    bool accepted = false;
    // UTF-8; empty until the offer is announced with an "x-dravin-correlation" header.
    std::string correlationTag;
};

class VUPOfferManager : public OfferManagerServices {
public:
    // A manager on `services`, which must outlive it.
    explicit VUPOfferManager(OfferAgentServices& services);
    ~VUPOfferManager() override;
    VUPOfferManager(const VUPOfferManager&) = delete;
    VUPOfferManager& operator=(const VUPOfferManager&) = delete;

    // The installed manager; the agent's own (on the agent's services), made on the first call,
    // until one is installed.
    static VUPOfferManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(VUPOfferManager* manager);

    // The reader of group headers and action fields (not owned; null: the message reader's own).
    void SetHeaderReader(OfferHeaderReader* reader) { reader_ = reader; }
    OfferHeaderReader* HeaderReader() const { return reader_; }

    // Switches the version-3 mode. On: offers changed is set. Off: every offer and tag is
    // forgotten (their messages lose the offer mark), offers changed is cleared, nothing is sent.
    void SetVUPV3(bool on);
    bool VUPV3() const override { return v3_; }
    void SetOffersChanged() { offersChanged_ = true; }

    // The message at `adviceIndex` is an offer, seen for the first time or, with
    // `relevanceChanged`, after its relevance changed. Marks the location as known to the
    // manager (display state offerMark).
    void AddVUPOffer(MessageLocation& location, std::uint32_t adviceIndex,
                     bool relevanceChanged) override;
    // The user accepted the offer of the message at `adviceIndex`: its script is sent.
    void OfferAccepted(MessageLocation& location, std::uint32_t adviceIndex);
    // The advice indices [first, last) were removed: their offers are withdrawn, later indices
    // move down by last - first.
    void RemoveAdviceIndices(std::uint32_t first, std::uint32_t last) override;
    // Announces and sends what is pending, once per pass of the service loop; returns when the
    // list is done or a stop is requested (the rest waits for the next change).
    virtual void DoWork();

    // The tracked offers, by action id and then advice index.
    const std::list<VUPOfferItem>& Offers() const { return offers_; }
    bool OffersChanged() const { return offersChanged_; }
    // Correlation tag to action id, one pair per announcement with a tag.
    const std::multimap<std::string, std::uint64_t>& CorrelationMap() const {
        return correlationMap_;
    }

private:
    std::uint32_t AdviceCount() const;
    OfferHeaderReader& Reader() const;
    void SendOfferAvailable(VUPOfferItem& entry, const MessageLocation& location, bool groupLeader,
                            bool remoteConsoles, const std::string& endUserGroup,
                            const OfferGroupHeaders& headers);
    // After an acceptance.
    void SendActionBody(VUPOfferItem& entry);
    void SendActionBody(std::uint32_t adviceIndex, bool groupLeader, bool remoteConsoles,
                        const std::string& endUserGroup);
    void SendTheAction(MessageLocation& location, bool remoteConsoles,
                       const std::string& endUserGroup);
    void SendOfferRelevanceChange(const MessageLocation& location, VUPOfferItem& entry);
    void SendOfferRelevanceChanges(VUPOfferItem& entry);
    void EvaluateCorrelatedOffer(std::uint64_t actionId);
    void RemoveFromCorrelationMap(std::uint64_t actionId);

    OfferAgentServices& services_;
    OfferHeaderReader* reader_ = nullptr;
    std::list<VUPOfferItem> offers_;
    std::multimap<std::string, std::uint64_t> correlationMap_;
    bool v3_ = false;
    bool correlating_ = false;
    bool offersChanged_ = true;
};

// The action part of a single action's offer message, from its body (the action's own header
// lines, then the script) to its end: offsets in its content file.
struct OfferActionRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

// Reads the message's body: true, with `range` set, when it is a multipart/related body of
// exactly one part of type application/x-Tarnel-RiDezevi-Action. A body that is no action body
// gives false; the file's errors pass on.
bool ParseAction(const MessageLocation& location, OfferActionRange& range);
