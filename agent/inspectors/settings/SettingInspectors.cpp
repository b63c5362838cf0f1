// The relevance "setting" and its properties: the settings of the client and of a site, by name
// and listed, and of one setting its name, value, digest, effective date and enabled flag; the
// subscription date of a custom site; the cast of a setting to "name=value". Every lookup asks
// the settings interface of the evaluating program for the store.
#include "agent/inspectors/settings/Setting.h"

#include "agent/inspectors/sites/Site.h"
#include "agent/settings/configfiles/ClientObfSettingMapping.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/TextObfuscator.h"
#include "files/inspectors/client/Client.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/textops/TextComparison.h"
#include "relevance/engine/contexts/CryptoInspectorContext.h"
#include "relevance/engine/contexts/InspectorSettingsContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/Moment.h"

#include <string>

setting::setting(const WrappedSettingIterator<UnixSettingIterator>& from) : iterator(from) {
    if (iterator.AtEnd()) throw NoSuchObject();
}

namespace {

const InspectorSettingsContext& SettingsContext() {
    const auto* context =
        dynamic_cast<const InspectorSettingsContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

const UStringRef<UTF8> cClientSection = U8("Client");
const UStringRef<UTF8> cCustomSitesSection = U8("CustomSites");
// The mark of the current protected form of a stored secret.
const std::string cCurrentProtection = "{aes,1}";

bool IsProtected(const setting& value) {
    return ClientObfSettingMapping::The().DoesRequireObfuscation(value.Name().Ref());
}

// What the password files hold for a protected setting.
AutoUString<UTF8> StoredSecret(const setting& value) {
    return configobfuscator::RetrievePasswordFromFile(
        ClientObfSettingMapping::The().GetObfKeyName(value.Name().Ref()), false);
}

bool HasCurrentProtection(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text).rfind(cCurrentProtection, 0) == 0;
}

} // namespace

SettingStore<UnixSettingIterator>& GetSettingStore() {
    return SettingsContext().GetInspectorSettingStore();
}

SettingStore<UnixSettingIterator>& GetSitesStore() {
    return SettingsContext().GetInspectorSitesStore();
}

bool findSetting(InspectorResult<setting> result, SettingStore<UnixSettingIterator>& store,
                 const UStringRef<UTF8>& section, const UStringRef<UTF8>& name) {
    if (name.IsEmpty()) return false;
    const WrappedSettingIterator<UnixSettingIterator> found = store.FindItem(section, name);
    if (found.AtEnd()) return false;
    result.Construct(found);
    return true;
}

bool setting_of_section(InspectorResult<setting> result, const UStringRef<UTF8>& section,
                        const UStringRef<UTF8>& name) {
    return findSetting(result, GetSettingStore(), section, name);
}

bool value_of(InspectorResult<inspector_string> result, Of, const setting& value) {
    if (value.Deleted()) return false;
    if (!IsProtected(value)) {
        result.Construct(UTF8ToInspectorString(value.Item().Value().Ref()));
        return true;
    }
    // Only the current protected form leaves the store: an older form is readily turned back
    // into the secret, and an unmarked text is the secret itself.
    AutoUString<UTF8> stored = StoredSecret(value);
    if (!HasCurrentProtection(stored.Ref())) return false;
    result.Construct(AsInspectorString(stored));
    return true;
}

void setting_iterator::Start(SettingStore<UnixSettingIterator>& store,
                             const UStringRef<UTF8>& section) {
    iterator.emplace(store.FindSection(section));
}

void setting_iterator::Start(const UStringRef<UTF8>& section) {
    Start(GetSettingStore(), section);
}

setting setting_iterator::Next() {
    while (iterator && !iterator->AtEnd()) {
        UnixSetting& item = **iterator;
        if (item.Exists() && !item.Deleted()) return setting((*iterator)++);
        ++*iterator;
    }
    throw NoSuchObject();
}

bool setting_iterator::Finished() const {
    return !iterator || iterator->AtEnd();
}

namespace {

class client_setting_iterator : public setting_iterator {
public:
    void StartClient(Of, const client&) { Start(cClientSection); }
    bool FinishedClient(Of, const client&) { return Finished(); }
    setting NextClient(Of, const client&) { return Next(); }
};

class site_setting_iterator : public setting_iterator {
public:
    void StartSite(Of, const site& value) { Start(GetSitesStore(), value.SiteName()); }
    bool FinishedSite(Of, const site&) { return Finished(); }
    setting NextSite(Of, const site&) { return Next(); }
};

bool setting_of_client(InspectorResult<setting> result, const inspector_string& name, Of,
                       const client&) {
    return findSetting(result, GetSettingStore(), cClientSection, name.Text());
}

bool setting_of_site(InspectorResult<setting> result, const inspector_string& name, Of,
                     const site& value) {
    return findSetting(result, GetSitesStore(), value.SiteName(), name.Text());
}

inspector_string name_of(Of, const setting& value) {
    return UTF8ToInspectorString(value.Name().Ref());
}

bool sha256_of(InspectorResult<inspector_string> result, Of, const setting& value) {
    if (value.Deleted()) return false;
    AutoUString<UTF8> plain = IsProtected(value)
                                  ? textobfuscator::Unobfuscate(StoredSecret(value).Ref())
                                  : MakeUString(value.Item().Value().Ref());
    const CharacterSet exchange(GetZQVEncodingName(), CharacterSet::Substitute, false);
    AutoUString<Local8Bit> bytes;
    // A text that cannot be converted has no digest, rather than the digest of nothing.
    if (exchange.ConvertFromUTF8(plain.Ref(), bytes).IsFailure()) return false;
    const auto* crypto =
        dynamic_cast<const CryptoInspectorContext*>(Get_Generic_Inspector_Context());
    if (crypto == nullptr) throw NoInspectorContext();
    const std::string digest =
        crypto->HashConstData(ConstData(reinterpret_cast<const std::uint8_t*>(bytes.Ref().begin()),
                                        reinterpret_cast<const std::uint8_t*>(bytes.Ref().end())),
                              HashAlgorithm::sha256);
    result.Construct(UTF8ToInspectorString(StdToUTF8Ref(digest)));
    return true;
}

bool effective_date_of(InspectorResult<moment> result, Of, const setting& value) {
    const Instant date = value.Item().Date();
    if (date == Instant::First()) return false;
    result.Construct(AsMoment(date));
    return true;
}

boolean enabled_of(Of, const setting& value) {
    if (value.Deleted() || !value.Item().Exists()) return boolean(false);
    return boolean(EqualIgnoringCase(value.Item().Value().Ref(), U8("enabled")));
}

moment customEffectiveDate(const inspector_string& name) {
    const setting item(GetSettingStore().FindItem(cCustomSitesSection, name.Text()));
    const Instant date = item.Item().Date();
    if (date == Instant::First()) throw NoSuchObject();
    return AsMoment(date);
}

inspector_string AsString(const setting& value) {
    if (value.Deleted()) throw NoSuchObject();
    std::string text = UTF8ToStd(value.Name().Ref()) + "=" + UTF8ToStd(value.Item().Value().Ref());
    return UTF8ToInspectorString(StdToUTF8Ref(text));
}

constexpr FingerprintFunction unknown = UnknownDependency;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<setting, FingerprintingChoice::notFingerprinted> settingType;
const IteratedPropertyOfObject<client_setting_iterator, setting, client>
    clientSettings("setting", "settings", &client_setting_iterator::StartClient,
                   &client_setting_iterator::FinishedClient, &client_setting_iterator::NextClient,
                   pure);
const Prop clientSetting("setting", "settings", &setting_of_client, unknown);
const IteratedPropertyOfObject<site_setting_iterator, setting, site>
    siteSettings("setting", "settings", &site_setting_iterator::StartSite,
                 &site_setting_iterator::FinishedSite, &site_setting_iterator::NextSite, pure);
const Prop siteSetting("setting", "settings", &setting_of_site, unknown);
const Prop name("name", "names", &name_of, unknown);
const Prop value("value", "values", &value_of, unknown);
const Prop sha256("sha256", "sha256s", &sha256_of, unknown);
const Prop effectiveDate("effective date", "effective dates", &effective_date_of, unknown);
const Prop enabled("enabled", "enableds", &enabled_of, unknown);
const Prop customDate("custom site subscription effective date",
                      "custom site subscription effective dates", &customEffectiveDate, unknown);
const Cast<setting, inspector_string> asString("string", &AsString, unknown);

} // namespace
