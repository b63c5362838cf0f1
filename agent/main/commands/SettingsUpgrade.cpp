// The settings upgrade to UTF-8: the header rewrite of the settings file and the conversion of
// client setting values.
#include "agent/main/commands/SettingsUpgrade.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/ClientObfSettingMapping.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/StoragePath.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/readers/FileLineReader.h"
#include "foundation/text/charset/EncodingValidation.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

constexpr char cUpgradeMarker[] = "_ZELClient_Upgrade_UTF8Settings";

// Each byte of the file stands for one character of this set, so a line read in it is written
// back byte for byte, whatever the local character set makes of it.
const IANANamedTextEncoding& ByteForByteEncoding() {
    static const IANANamedTextEncoding encoding("ISO-8859-1");
    return encoding;
}

std::string FileBytesOfLine(const UStringRef<UTF8>& line) {
    const AutoUString<IANANamedTextEncoding> bytes =
        Transcoder<IANANamedTextEncoding, UTF8>(ByteForByteEncoding())(line, CharacterSet::Stop);
    return std::string(reinterpret_cast<const char*>(bytes.begin()),
                       reinterpret_cast<const char*>(bytes.begin()) + bytes.Ref().SizeInUnits());
}

bool IsHeaderLine(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\n\v\f\r");
    return first != std::string::npos && line[first] == '[';
}

std::string ConversionFailed(const std::string& line) {
    DebugMessage("Conversion failed.");
    return line;
}

// The header decoded in the local character set and encoded again from UTF-8; the line as it
// was when either step fails.
std::string ConvertedHeader(const std::string& line) {
    DebugMessage("Converting line " + line);
    try {
        const AutoUString<UTF8> decoded = PercentDecodeToUTF8WithEncoding(
            StdToUTF8Ref(line), GetLocalEncoding(), CharacterSet::Stop);
        if (ValidateEncoding(decoded.Ref()).IsFailure()) return ConversionFailed(line);
        return UTF8ToStd(PercentEncodeUTF8(decoded.Ref(), SafeByteSet()));
    } catch (...) {
        return ConversionFailed(line);
    }
}

void WriteLine(UnixPlatform::FileWriter& writer, std::string line) {
    line.push_back('\n');
    writer << ConstData(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

// The upgrade of one remembered name from `encoding`; false when the value does not convert.
bool ConvertValueFrom(const UStringRef<UTF8>& name, const std::string& value,
                      const IANANamedTextEncoding& encoding) {
    AutoUString<UTF8> converted;
    try {
        const auto* bytes = reinterpret_cast<const IANANamedTextEncoding::Unit*>(value.data());
        converted = Transcoder<UTF8, IANANamedTextEncoding>()(
            UStringRef<IANANamedTextEncoding>(encoding, bytes, bytes + value.size()),
            CharacterSet::Stop);
    } catch (const CharacterSetResult&) {
        return false;
    }
    if (ValidateEncoding(converted.Ref()).IsFailure()) return false;
    // A secret's value never reaches the log.
    if (ClientObfSettingMapping::The().DoesRequireObfuscation(name))
        DebugMessage("Converted.");
    else
        DebugMessage("Converted. Value=" + UTF8ToStd(converted.Ref()));
    SetSettingValueString(name, converted.Ref());
    return true;
}

void UpgradeValue(const CopiedUString<UTF8>& name) {
    AutoUString<UTF8> stored;
    bool found = false;
    GetSettingValueString(name.Ref(), stored, found);
    if (!found) return;
    const std::string value = UTF8ToStd(stored.Ref());
    const std::string nameText = UTF8ToStd(name.Ref());
    try {
        if (GetLocalEncodingName() != GetUTF8EncodingName()) {
            DebugMessage("Try to convert value of " + nameText + " from Local to UTF-8.");
            if (ConvertValueFrom(name.Ref(), value, GetLocalEncoding())) return;
            DebugMessage("Convert Local to UTF-8 failed.");
        }
        DebugMessage("Try to convert value of " + nameText + " from ZQV to UTF-8.");
        if (ConvertValueFrom(name.Ref(), value, GetZQVNamedTextEncoding())) return;
        DebugMessage("Convert ZQV to UTF-8 failed.");
        SetSettingValueString(name.Ref(), StdToUTF8Ref(cSettingRemovedInUpgrade));
        Log::MakeEntry("Client Setting " + nameText +
                       " contains value that cannot be converted to UTF-8. Value replaced with " +
                       cSettingRemovedInUpgrade);
    } catch (...) {
        // This name stays as it is; the next one is tried.
    }
}

} // namespace

bool UnixSettingUpgrade() {
    const FileLocation settings = StoragePath::GetStorageLocation().Child(U8("zelclient.config"));
    UnixPlatform::UnixFileInfo info;
    if (info.Set(settings) != 0 || !info.Exists()) return true;
    DebugMessage("Upgrading Unix Settings");
    const FileLocation fresh = StoragePath::GetStorageLocation().Child(U8("zelclient.config.new"));
    bool moved = false;
    try {
        {
            UnixPlatform::FileWritingPath path;
            path.OpenNewOrAsNew(fresh);
            // The new file gets the permissions of the file it replaces.
            if (::fchmod(path.Descriptor(), info.Mode() & 07777) != 0)
                path.ThrowError(fresh, errno);
            UnixPlatform::FileWriter writer(path, 0);
            for (FileLineReader reader(settings, ByteForByteEncoding()); reader.Unfinished();
                 ++reader) {
                std::string line = FileBytesOfLine(reader.Line());
                if (IsHeaderLine(line)) line = ConvertedHeader(line);
                WriteLine(writer, std::move(line));
            }
            path.Flush();
            path.Close();
        }
        ForceMoveFileWithRetry(fresh, settings, ClientFileRetryLog::The());
        moved = true;
        UnixPlatform::RefreshOptions();
    } catch (...) {
        try {
            ForceNonexistenceWithRetry(fresh, ClientFileRetryLog::The());
        } catch (...) {
        }
    }
    DebugMessage("Unix Settings Upgrade completed.");
    return moved;
}

void UnixClientSettingValueUpgrade() {
    DebugMessage("Upgrading Unix Client Setting Values");
    std::vector<CopiedUString<UTF8>> names;
    try {
        for (auto setting = UnixPlatform::ZELSettingStore().FindSection(U8("Client"));
             !setting.AtEnd(); ++setting) {
            if (setting->Deleted()) continue;
            const std::string name = UTF8ToStd(setting->Name().Ref());
            if (ValidateEncoding(setting->Value().Ref()).IsSuccess()) {
                DebugMessage("Name=" + name + ". No upgrade required.");
            } else {
                DebugMessage("Name=" + name + ". Value not in UTF-8.");
                names.emplace_back(setting->Name());
            }
        }
    } catch (...) {
        // The names remembered so far are still handled.
    }
    if (names.empty()) {
        DebugMessage("No client settings values required to upgrade.");
        return;
    }
    for (const auto& name : names)
        UpgradeValue(name);
    DebugMessage("Unix Setting Values Upgrade completed.");
}

void UpgradeSettings() {
    bool done = false;
    GetSettingValueBoolean(U8(cUpgradeMarker), done, false);
    if (done) return;
    const bool rewritten = UnixSettingUpgrade();
    UnixClientSettingValueUpgrade();
    if (!rewritten) return;
    SetSettingValueBoolean(U8(cUpgradeMarker), true);
    UnixPlatform::ZELSettingStore().Flush();
}
