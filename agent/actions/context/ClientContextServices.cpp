// The agent's dated settings stores as writers of the setting commands.
#include "agent/actions/context/ClientContextServices.h"

#include "agent/settings/UnixSettingStore.h"
#include "foundation/core/textview/StdTextViews.h"

bool AgentSettingStoreWriter::Set(std::string_view section, std::string_view name,
                                  std::string_view value, Instant date, bool& older) {
    return store.Set(StdToUTF8Ref(section), StdToUTF8Ref(name), StdToUTF8Ref(value), date, &older);
}

bool AgentSettingStoreWriter::Clear(std::string_view section, std::string_view name, Instant date,
                                    bool& older) {
    return store.Clear(StdToUTF8Ref(section), StdToUTF8Ref(name), date, &older);
}
