// The one-time upgrade of the settings to UTF-8: older agents kept the section headers of their
// settings file and the values of their client settings in the local character set. The client
// setting "_ZELClient_Upgrade_UTF8Settings" remembers that the upgrade is done. Main thread, early
// in the agent's initialisation.
#pragma once

// The replacement of a client setting value that converts from neither character set.
inline constexpr char cSettingRemovedInUpgrade[] = "<ZEL setting removed in upgrade to 9.5>";

// Runs both steps once and sets the marker. A rewrite of the settings file that failed before
// its move left the file as it was: the marker then stays unset, so the next start tries again.
void UpgradeSettings();

// Rewrites the section headers of "zelclient.config" in the storage folder through
// "zelclient.config.new": each header is percent-decoded in the local character set and encoded
// again from UTF-8. Every other line is copied byte for byte. True when the file is missing or was
// replaced; false when the rewrite failed before the move (the file is unchanged and no
// "zelclient.config.new" is left).
bool UnixSettingUpgrade();

// Converts the client setting values that are not valid UTF-8, from the local character set
// (unless that is UTF-8) or else from the content exchange set; a value that converts from
// neither is replaced by cSettingRemovedInUpgrade and named in the agent log.
void UnixClientSettingValueUpgrade();
