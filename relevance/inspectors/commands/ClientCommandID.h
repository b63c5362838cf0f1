// ClientCommandID: the numeric ids of the commands that the agent can be told to carry out, and
// the fixed text of each id that has one ("GatherAction", "ForceRefresh", ...).
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstdint>

enum class ClientCommandID : std::uint32_t {
    NoCommand = 0,
    GatherAction = 2,
    ForceRefresh = 4,
    Register = 7,
    DownloadAvailable = 8,
    GatherHash = 9,
    ResendReport = 12,
    GatherActionMV = 13,
    ForceRefreshMV = 14,
    GatherHashMV = 16,
    WakeOnLanForward = 20,
    DownloadCRC = 21,
    WakeFromDeepSleep = 22,
    PushNotification = 24,
};

// A command id or text without an entry in the table.
class UnknownClientCommand : public DebuggableException {};

// The id of `text`, compared ignoring the case of ASCII letters only. Throws UnknownClientCommand.
ClientCommandID TextToCommandID(const UStringRef<UTF8>& text);
// The text of `id`; the view stays valid for the life of the program. Throws UnknownClientCommand.
UStringRef<UTF8> CommandIDToText(ClientCommandID id);
// True for GatherAction and GatherHash only (their MV forms are not).
bool IsMVCommand(ClientCommandID id);
// True for ForceRefresh and ForceRefreshMV.
bool IsSendRefreshCommand(ClientCommandID id);
