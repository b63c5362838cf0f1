// The table between client command ids and their texts, walked from its first entry.
#include "relevance/inspectors/commands/ClientCommandID.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"

#include <string_view>

namespace {

struct CommandEntry {
    std::string_view text;
    ClientCommandID id;
};

constexpr CommandEntry cCommandTable[] = {
    {"DownloadAvailable", ClientCommandID::DownloadAvailable},
    {"DownloadCRC", ClientCommandID::DownloadCRC},
    {"ForceRefresh", ClientCommandID::ForceRefresh},
    {"ForceRefreshMV", ClientCommandID::ForceRefreshMV},
    {"GatherAction", ClientCommandID::GatherAction},
    {"GatherActionMV", ClientCommandID::GatherActionMV},
    {"GatherHash", ClientCommandID::GatherHash},
    {"GatherHashMV", ClientCommandID::GatherHashMV},
    {"Register", ClientCommandID::Register},
    {"ResendReport", ClientCommandID::ResendReport},
    {"WakeOnLanForward", ClientCommandID::WakeOnLanForward},
    {"WakeFromDeepSleep", ClientCommandID::WakeFromDeepSleep},
    {"PushNotification", ClientCommandID::PushNotification},
};

} // namespace

ClientCommandID TextToCommandID(const UStringRef<UTF8>& text) {
    const ConstData wanted(text.begin(), text.SizeInUnits());
    for (const CommandEntry& entry : cCommandTable)
        if (Ascii::EqualIgnoringCase(wanted, ConstData(entry.text))) return entry.id;
    throw UnknownClientCommand();
}

UStringRef<UTF8> CommandIDToText(ClientCommandID id) {
    for (const CommandEntry& entry : cCommandTable) {
        if (entry.id != id) continue;
        const auto* begin = reinterpret_cast<const UTF8::Unit*>(entry.text.data());
        return UStringRef<UTF8>(begin, begin + entry.text.size());
    }
    throw UnknownClientCommand();
}

bool IsMVCommand(ClientCommandID id) {
    return id == ClientCommandID::GatherAction || id == ClientCommandID::GatherHash;
}

bool IsSendRefreshCommand(ClientCommandID id) {
    return id == ClientCommandID::ForceRefresh || id == ClientCommandID::ForceRefreshMV;
}
