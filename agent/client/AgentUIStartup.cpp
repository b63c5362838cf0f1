// The user-interface start-up's services over the agent's settings and managers.
#include "agent/client/AgentUIStartup.h"

#include "agent/actions/ActionManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

class AgentUIStartup final : public UIStartupServices {
public:
    std::optional<std::string> SettingText(std::string_view name) override {
        AutoUString<UTF8> value;
        bool found = false;
        if (!GetSettingValueString(StdToUTF8Ref(name), value, found) || !found) return {};
        return UTF8ToStd(value.Ref());
    }
    bool SettingBoolean(std::string_view name, bool defaultValue) override {
        bool value = defaultValue;
        GetSettingValueBoolean(StdToUTF8Ref(name), value, defaultValue);
        return value;
    }
    std::uint32_t SettingNumeric(std::string_view name, std::uint32_t minimum,
                                 std::uint32_t maximum, std::uint32_t defaultValue) override {
        std::uint32_t value = defaultValue;
        GetSettingValueNumeric(StdToUTF8Ref(name), value, minimum, maximum, defaultValue);
        return value;
    }
    TimeInterval RemindInterval() override {
        return TimeInterval::Second() *
               OptionsManager::The().GetPostponedActionRemindIntervalSeconds();
    }
    std::optional<Instant> RemindTime() override {
        Instant at;
        if (!OptionsManager::The().GetPostponedActionRemindTime(at)) return {};
        return at;
    }
    void SetCanDisplayOffers(bool can) override { ActionManager::The().SetCanDisplayOffers(can); }
};

} // namespace

UIStartupServices& AgentUIStartupServices() {
    static AgentUIStartup services;
    return services;
}
