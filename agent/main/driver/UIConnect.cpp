// UIConnect: the agent's answers to the user-interface callbacks.
#include "agent/main/driver/UIConnect.h"

#include "agent/control/ControlManager.h"
#include "agent/sites/SiteMapHolder.h"

namespace {

UIConnectServices defaultUIConnectServices;
UIConnectServices* uiConnectServices = &defaultUIConnectServices;

} // namespace

bool UIConnectServices::GetStopRequest() {
    return ControlManager::The().GetStopRequest();
}

UStringRef<UTF8> UIConnectServices::TechSupportSite() {
    return U8("https://support.zelclient.invalid/");
}

UStringRef<UTF8> UIConnectServices::TechSupportReplyTo() {
    return U8("support@zelclient.invalid");
}

void UIConnect::SetServices(UIConnectServices* services) {
    uiConnectServices = services != nullptr ? services : &defaultUIConnectServices;
}

URL UIConnect::GetTechSupportSite() {
    static const URL site(uiConnectServices->TechSupportSite());
    return site;
}

UStringRef<UTF8> UIConnect::GetTechSupportReplyTo() {
    return uiConnectServices->TechSupportReplyTo();
}

void UIConnect::RemoveAdviceIndices(int first, int last) {
    uiConnectServices->RemoveAdviceIndices(first, last);
}

void UIConnect::UpdateSite(Site&) {
    SiteMapHolder::IncrementInstance();
}

unsigned long UIConnect::GetSiteCount() {
    unsigned long count = 0;
    for (Site* site = uiConnectServices->FirstSite(); site != nullptr;
         site = uiConnectServices->NextSite(*site))
        ++count;
    return count;
}

Site* UIConnect::GetSite(unsigned long index) {
    Site* site = uiConnectServices->FirstSite();
    for (; site != nullptr && index > 0; --index)
        site = uiConnectServices->NextSite(*site);
    return site;
}

bool UIConnect::ProgressGetStopped() {
    return uiConnectServices->GetStopRequest();
}

void UIConnect::LocationRelevant(MessageLocation& location, bool relevant) {
    if (!uiConnectServices->GetUserNotify(location))
        uiConnectServices->SetUserNotify(location, true);
    uiConnectServices->LocationRelevant(location, relevant);
    SiteMapHolder::IncrementInstance();
}
