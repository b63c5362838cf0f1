// The relay URLs that the options manager builds, as texts.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"

#include <exception>

namespace {

std::string RelayUrlText(const URL& url) {
    return UTF8ToStd(url.UText());
}

class AgentRelayAddresses final : public RelayAddresses {
public:
    std::string BuildUploadParentRelay() override {
        URL url;
        OptionsManager::The().BuildUploadParentRelay(url);
        return RelayUrlText(url);
    }
    std::string BuildReportUrl() override {
        URL url;
        OptionsManager::The().BuildReportUrl(url);
        return RelayUrlText(url);
    }
    std::string GetBaseRelayUrl() override {
        URL url;
        OptionsManager::The().GetBaseRelayUrl(url);
        return RelayUrlText(url);
    }
    std::string RegistrationAuthority() override {
        URL url;
        OptionsManager::The().BuildRegistrationUrl(url);
        try {
            const URLInfo info(url);
            if (!info.HasAuthority()) return {};
            const std::string authority = UTF8ToStd(info.Authority().UText());
            return PercentDecode(ConstData(std::string_view(authority)));
        } catch (const std::exception&) {
            return {};
        }
    }
    std::string RelayControlServer() override { return OptionsManager::The().RelayControlServer(); }
};

} // namespace

std::unique_ptr<RelayAddresses> MakeAgentRelayAddresses() {
    return std::make_unique<AgentRelayAddresses>();
}
