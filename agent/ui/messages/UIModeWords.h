// The words by which settings choose how the user interface shows itself (the tray icon, the
// notification balloons, the self-service application's V2 view), the run-state words of the
// action progress answer, and the request kinds of the local compliance interface. A word is
// matched without regard to ASCII case; a text that is none of the words gives the default.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <cstdint>
#include <optional>

// _ZELClient_ActionManager_TrayMode.
enum class TrayMode : std::uint32_t { NoTray = 0, ActionsTray = 1, OffersTray = 2, AlwaysTray = 3 };
// _ZELClient_ActionManager_BalloonMode.
enum class BalloonMode : std::uint32_t { NoBalloon = 0, HalfBalloon = 1, AlwaysBalloon = 2 };

// "NoTray", "ActionsTray", "OffersTray", "AlwaysTray"; anything else OffersTray.
TrayMode GetTrayModeFromString(const UStringRef<UTF8>& text);
// "NoBalloon", "HalfBalloon", "AlwaysBalloon"; anything else HalfBalloon.
BalloonMode GetBalloonModeFromString(const UStringRef<UTF8>& text);
// _ZELClient_ActionManager_VUPv2Mode: "VUPV2UINone" 0, "VUPV2UIAll" 1, "VUPV2UIDashboard" 2;
// anything else 0.
std::uint32_t GetVUPv2ModeFromString(const UStringRef<UTF8>& text);

// The kind of a request or response of the local compliance interface.
enum class ClientComplianceType : std::uint32_t { Open = 0, Close = 1, Progress = 2 };

inline const UStringRef<UTF8> xDatClientComplianceTypeOpen = U8("Open");
inline const UStringRef<UTF8> xDatClientComplianceTypeClose = U8("Close");
inline const UStringRef<UTF8> xDatClientComplianceTypeProgress = U8("Progress");

// The kind's word; none for another value, whose response is written without one.
std::optional<UStringRef<UTF8>> ClientComplianceTypeWord(ClientComplianceType type);
