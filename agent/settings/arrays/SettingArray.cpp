// Setting arrays over the agent settings store, and the records of the JSON settings file.
#include "agent/settings/arrays/SettingArray.h"

#include "agent/settings/NamedSettingStores.h"
#include "foundation/formats/json/ParseJSONToTree.h"
#include "foundation/formats/jsonserial/JSONSerialize.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>

namespace {

// Calls `take` with every setting of `section` that exists and is not deleted.
template <class Take>
void WalkSection(const UStringRef<UTF8>& section, const Take& take) {
    for (UnixSettingIterator settings = UnixPlatform::ZELSettingStore().IteratorForSection(section);
         !settings.AtEnd(); ++settings) {
        UnixSetting& setting = settings.Current();
        if (setting.Exists() && !setting.Deleted()) take(setting);
    }
}

} // namespace

void ReadSettingArray(const UStringRef<UTF8>& section, SettingNames& out) {
    if (section.IsEmpty()) return;
    WalkSection(section, [&](UnixSetting& setting) { out.Emplace(setting.Name()); });
}

UStringRef<UTF8> SettingArray::Get(std::size_t index) const {
    if (index >= names_.Count()) throw BadIndex();
    return names_[index].Ref();
}

bool SettingArray::Find(const UStringRef<UTF8>& name) const {
    for (std::size_t i = 0; i < names_.Count(); ++i) {
        const UStringRef<UTF8> candidate = names_[i].Ref();
        if (std::equal(candidate.begin(), candidate.end(), name.begin(), name.end())) return true;
    }
    return false;
}

void FillSettingArray(const UStringRef<UTF8>& prefix, std::vector<SettingItem>& out) {
    if (prefix.IsEmpty()) return;
    const std::size_t length = prefix.SizeInUnits();
    WalkSection(U8("Client"), [&](UnixSetting& setting) {
        const UStringRef<UTF8> name = setting.Name().Ref();
        if (name.SizeInUnits() < length || !EqualIgnoringCase(name.Middle(0, length), prefix))
            return;
        out.push_back(SettingItem{CopiedUString<UTF8>(name.Middle(length, name.SizeInUnits())),
                                  setting.Value()});
    });
}

std::optional<UStringRef<UTF8>> ClientSettingDataEntry::Value() const {
    if (value.IsNull()) return std::nullopt;
    return (*value).Ref();
}

void JSONSerialize(const SharingPtr<JSONValue>& node, ClientSettingDataEntry& entry) {
    BeginObject(node);
    JSONSerialize(node, "key", entry.key);
    JSONSerialize(node, "value", entry.value);
    EndObject(node);
}

void JSONSerialize(const SharingPtr<JSONValue>& node, ClientSettingDataEntries& entries) {
    ClientSettingDataEntries loaded;
    BeginObject(node);
    JSONSerialize(node, "global_settings", loaded.globalSettings);
    JSONSerialize(node, "client_settings", loaded.clientSettings);
    EndObject(node);
    entries = std::move(loaded);
}

void ParseJSONFile(const FileLocation& file, ClientSettingDataEntries& entries) {
    JSONSerialize(ParseJSONToTree(file), entries);
}
