// UIConnect: the agent's answers to the user-interface callbacks.
#include "agent/main/driver/UIConnect.h"

#include "agent/sites/SiteMapHolder.h"

namespace {

UIConnectServices* uiConnectServices = nullptr;

UIConnectServices& Services() {
    if (uiConnectServices == nullptr) throw MissingUIConnectServices();
    return *uiConnectServices;
}

} // namespace

void UIConnect::SetServices(UIConnectServices* services) {
    uiConnectServices = services;
}

bool UIConnect::HasServices() {
    return uiConnectServices != nullptr;
}

URL UIConnect::GetTechSupportSite() {
    static const URL site(U8("https://support.zelclient.invalid/"));
    return site;
}

UStringRef<UTF8> UIConnect::GetTechSupportReplyTo() {
    return U8("support@zelclient.invalid");
}

void UIConnect::RemoveAdviceIndices(int first, int last) {
    Services().RemoveAdviceIndices(first, last);
}

void UIConnect::UpdateSite(Site&) {
    SiteMapHolder::IncrementInstance();
}

unsigned long UIConnect::GetSiteCount() {
    unsigned long count = 0;
    for (Site* site = Services().FirstSite(); site != nullptr; site = Services().NextSite(*site))
        ++count;
    return count;
}

Site* UIConnect::GetSite(unsigned long index) {
    Site* site = Services().FirstSite();
    for (; site != nullptr && index > 0; --index)
        site = Services().NextSite(*site);
    return site;
}

bool UIConnect::ProgressGetStopped() {
    return Services().GetStopRequest();
}

void UIConnect::LocationRelevant(MessageLocation& location, bool relevant) {
    if (!Services().GetUserNotify(location)) Services().SetUserNotify(location, true);
    Services().LocationRelevant(location, relevant);
    SiteMapHolder::IncrementInstance();
}
