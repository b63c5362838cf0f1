// The debug-log messages of the command front-ends, and the acceptance of the action-site
// masthead. Kept apart from the control manager's stop reasons, whose names the debug log's
// message functions share.
#include "agent/main/commands/CommandMessages.h"

#include "agent/control/log/EMsg.h"
#include "agent/main/GuardReceiver.h"
#include "agent/sites/advice/AdviceListReceiver.h"

namespace {

// The masthead's relevance, evaluated by a guard receiver in an inspector context.
class ContextMastheadGuard final : public MastheadRelevanceGuard {
public:
    explicit ContextMastheadGuard(InspectorContext* context) : receiver_(context) {}
    void Reset() override { receiver_.Reset(); }
    DataReceiver& Receiver() override { return receiver_; }
    bool TestRelevance() override {
        receiver_.Test();
        return receiver_.IsRelevant();
    }

private:
    GuardReceiver receiver_;
};

} // namespace

void RelayAuthenticationMessage(std::string_view text) {
    RelayAuthentication(text);
}

bool LoadActionSiteMasthead(Masthead& masthead, const FileLocation& file, std::string* why) {
    const auto refuse = [why](void (*message)(), const char* reason) {
        message();
        if (why) *why = reason;
        return false;
    };
    // A process without an evaluation context takes the masthead as relevant, as the site loader
    // does.
    if (AdviceListReceiver::context != nullptr) {
        ContextMastheadGuard guard(AdviceListReceiver::context);
        masthead.Load(file, file, guard);
    } else {
        EveryMastheadRelevant guard;
        masthead.Load(file, file, guard);
    }
    if (!masthead.IsAuthorized())
        return refuse(&MastheadInvalidSignature, "its signature is not authorised");
    if (masthead.gatherURL.UText().IsEmpty())
        return refuse(&MastheadIncompatible, "it names no gather URL");
    if (!masthead.relevant) return refuse(&MastheadNotRelevant, "it is not relevant");
    if (masthead.mastheadType != MastheadType::ActionSite)
        return refuse(&MastheadIncompatible, "it is not an action-site masthead");
    return true;
}
