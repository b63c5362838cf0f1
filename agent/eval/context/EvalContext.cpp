// EvalContext: the interfaces' forwarding and the filling of the operation slots.
#include "agent/eval/context/EvalContext.h"

#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/eval/context/EvalProcessTable.h"
#include "agent/eval/context/InspectorLibraryList.h"
#include "agent/net/DnsDomainName.h"
#include "agent/sites/CustomSiteName.h"
#include "agent/sites/InspectorStoragePath.h"
#include "agent/sites/SiteMapHolder.h"
#include "files/storage/StoragePath.h"

EvalContext::EvalContext(const InspectorInterrupter* interrupter_)
    : OpenSSLCryptoInspectorContext(interrupter_), interrupter(interrupter_) {}

bool EvalContext::TooSoon() const {
    return interrupter == nullptr || interrupter->TooSoon();
}

void EvalContext::ThrowInterruptingEvent() const {
    if (interrupter != nullptr) interrupter->ThrowInterruptingEvent();
}

void EvalContext::GetFipsData(InspectorFipsData& data) const {
    EvalFipsContext().GetFipsData(data);
}

void SetEvalContext(EvalContext& context, bool loadSiteMaps) {
    if (loadSiteMaps) SiteMapHolder::FindAll(false, nullptr, nullptr);

    InspectorStorageContext& storage = context;
    storage.GetStorageLocation = &StoragePath::GetStorageLocation;
    storage.GetExecutableLocation = &StoragePath::GetExecutableLocation;
    storage.GetGlobalLocation = &StoragePath::GetGlobalLocation;
    storage.GetLibLocation = &StoragePath::GetLibLocation;
    storage.GetDataLocation = &StoragePath::GetDataLocation;
    storage.GetSiteAdviceLocation = &InspectorStoragePath::InspectorSiteAdviceLocation;
    storage.GetSiteDataLocation = &InspectorStoragePath::InspectorSiteDataLocation;
    storage.GetProfileLocation = &InspectorStoragePath::InspectorProfileLocation;
    storage.GetProfileFileLocation = &InspectorStoragePath::InspectorProfileFileLocation;

    InspectorSiteContext& sites = context;
    sites.GetSiteList = &SiteMapHolder::List;
    sites.GetCurrentSite = &SiteMapHolder::GetCurrentSite;
    sites.GetSiteListInstance = &SiteMapHolder::GetInstance;
    sites.GetCustomSiteName = &LookupCustomSiteName;

    if (const EvalProcessTable* processes = EvalProcessTable::Registered())
        processes->FillContext(context);

    InspectorLibraryContext& libraries = context;
    libraries.FindByName = &InspectorLibraryList::SFind;
    libraries.FindByNumber = &InspectorLibraryList::SFindByNumber;

    InspectorNetworkContext& network = context;
    network.GetDnsName = &GetDnsDomainName;
}
