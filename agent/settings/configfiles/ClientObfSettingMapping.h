// ClientObfSettingMapping: the fixed table of the settings whose values are never kept in a
// configuration file (passwords, client secrets, tokens), each with the key name under which its
// protected value is stored in the component's password file. Names only, never values. Names
// match as the configuration files match them, without regard to ASCII letter case (A-Z equal
// a-z, every other byte exactly): a case variant of a secret's name addresses the secret's own
// section there, so it is the secret too.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <map>
#include <string>

class ClientObfSettingMapping {
public:
    // The single instance, built on the first call; its first call must not race another.
    static ClientObfSettingMapping& The();

    // Whether `name` is one of the table's setting names.
    bool DoesRequireObfuscation(const UStringRef<UTF8>& name) const;
    // The password-file key name of `name`, valid until exit; empty for a name not in the table.
    UStringRef<UTF8> GetObfKeyName(const UStringRef<UTF8>& name) const;

private:
    ClientObfSettingMapping();

    // By the ASCII-lowercased setting name; std::string orders by unsigned bytes, a proper
    // prefix first.
    std::map<std::string, std::string> mapping_;
};
