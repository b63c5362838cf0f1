// What the content store tells the agent about a message: the agent log's read, trash and
// relevance lines under the message's site, and for a relevance change the message's user-notify
// mark, the action manager (through the advice list's seam) and the site map's change count.
#include "agent/client/AgentServices.h"

#include "agent/control/sitelog/SiteLogView.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogMessage.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/LocationEvents.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/MessageReference.h"
#include "agent/sites/notation/MessageFlags.h"

#include <optional>

namespace {

// A message as its agent-log entries show it: its site's heading, its subject and its id.
class MessageLogView final : public LogMessageView {
public:
    explicit MessageLogView(const MessageLocation& location)
        : location(const_cast<MessageLocation&>(location)) {
        if (const auto* owner = dynamic_cast<const ::Site*>(&location.File().Owner()))
            site.emplace(*owner);
    }
    const LogSiteView* Site() const override { return site ? &*site : nullptr; }
    // A subject that cannot be read leaves the line without one.
    std::string Subject() const override {
        try {
            const MessageReference message(location);
            const char* subject = message->Subject();
            return subject ? subject : "";
        } catch (const DebuggableException&) {
            return "";
        }
    }
    std::uint32_t Id() const override { return static_cast<std::uint32_t>(location.DravinID()); }

private:
    MessageLocation& location;
    std::optional<SiteLogView> site;
};

class AgentLocationEvents final : public LocationEvents {
public:
    void UserRead(const MessageLocation& location, bool read) override {
        LogMessage::LocationUserRead(Log::Sink(), MessageLogView(location), read);
    }
    void InTrash(const MessageLocation& location, bool deleted) override {
        LogMessage::LocationDelete(Log::Sink(), MessageLogView(location), deleted);
    }
    void Relevant(MessageLocation& location, bool relevant, bool plainContent,
                  std::uint32_t reason) override {
        if (!location.HasFlag(MessageFlag::userNotify)) location.SetUserNotify(true);
        ActionManagerServices::Current().LocationRelevant(location, relevant);
        SiteMapHolder::IncrementInstance();
        LogMessage::LocationRelevant(Log::Sink(), MessageLogView(location), relevant, plainContent,
                                     reason);
    }
};

} // namespace

void InstallLocationEvents() {
    static AgentLocationEvents events;
    LocationEvents::Install(&events);
}
