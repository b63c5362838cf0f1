// A stand-in for the stored-value protection: the protected form of a text is "{test}" and the
// text; "{old}" marks a form that re-protection upgrades. It counts the purges and repairs.
#pragma once

#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/TextObfuscator.h"

#include <string>

class FakeTextObfuscator : public textobfuscator::TextObfuscator {
public:
    FakeTextObfuscator() { textobfuscator::InstallTextObfuscator(this); }
    ~FakeTextObfuscator() override { textobfuscator::InstallTextObfuscator(nullptr); }

    AutoUString<UTF8> Obfuscate(const UStringRef<UTF8>& text) const override {
        const std::string plain = UTF8ToStd(text);
        return StdToUTF8(Marked(plain) ? plain : "{test}" + plain);
    }
    AutoUString<UTF8> Unobfuscate(const UStringRef<UTF8>& text) const override {
        const std::string stored = UTF8ToStd(text);
        if (stored.rfind("{test}", 0) == 0) return StdToUTF8(stored.substr(6));
        if (stored.rfind("{old}", 0) == 0) return StdToUTF8(stored.substr(5));
        return StdToUTF8(stored);
    }
    AutoUString<UTF8> CheckAndUpgradeObfuscation(const UStringRef<UTF8>& text) const override {
        const std::string stored = UTF8ToStd(text);
        if (stored.rfind("{old}", 0) != 0) return AutoUString<UTF8>();
        return StdToUTF8("{test}" + stored.substr(5));
    }
    void PurgeIVHistory() const override { ++purges; }
    void FixPermissionOfSaltFiles() const override { repairs += "salt "; }
    void FixPermissionOfIVHistoryFiles() const override { repairs += "history "; }

    mutable int purges = 0;
    mutable std::string repairs;

private:
    static bool Marked(const std::string& text) {
        return text.rfind("{test}", 0) == 0 || text.rfind("{old}", 0) == 0;
    }
};
