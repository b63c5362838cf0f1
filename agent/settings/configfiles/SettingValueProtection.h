// The protection of secret setting values on their way to a password file. The protection
// itself (the stored-value protection of the crypto layer, textobfuscator::Obfuscate) lies above
// the settings layer, which therefore only calls the protector that the crypto layer installs at
// start-up. Without one a secret cannot be stored: it is never written unprotected.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

// The protected form of a value; text already protected comes back unchanged.
using SettingValueProtector = AutoUString<UTF8> (*)(const UStringRef<UTF8>& text);

// Installs the protector (null: none). For start-up, before other threads store settings.
void InstallSettingValueProtector(SettingValueProtector protector);

// A secret setting value was to be stored while no protector was installed.
class NoSettingValueProtector : public DebuggableException {};

// The protected form of `text` through the installed protector, whose exceptions pass on.
// Throws NoSettingValueProtector when there is none.
AutoUString<UTF8> ProtectSettingValue(const UStringRef<UTF8>& text);
