// The groups the computer belongs to: the groups that a site publishes as content messages
// ("group 12 of site ..."), whose membership is the group message's relevance as the agent last
// evaluated it, and the manual and server-based groups, each one client setting named
// "__Group_0_" or "__Group_1_" followed by the group's name, of which the computer is a member
// when the setting's value is "True". Setting names are compared after percent-decoding.
#include "agent/inspectors/settings/Setting.h"
#include "agent/inspectors/sites/Site.h"
#include "files/inspectors/client/Client.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr FingerprintFunction unknown = UnknownDependency;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

// ---- Site groups ----

struct computer_group {
    static constexpr const char* inspectorTypeName = "site group";
    bool member = false;
    std::uint64_t id = 0;
};

bool Computer_group_of_site(InspectorResult<computer_group> result, const integer& id, Of,
                            const site& value) {
    const auto* context =
        dynamic_cast<const InspectorSiteContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    if (context->GetGroupFromId == nullptr) throw InspectorSiteContextError();
    InspectorGroupData found;
    const AutoUString<UTF8> url = value.SiteUrl();
    if (!context->GetGroupFromId(static_cast<std::uint64_t>(id.Value()), url.Ref(), found,
                                 &Check_For_Inspector_Interruption))
        return false;
    result.Construct(computer_group{found.member, found.id});
    return true;
}

boolean Member_of(Of, const computer_group& group) {
    return boolean(group.member);
}

integer Id_of(Of, const computer_group& group) {
    return integer(static_cast<std::int64_t>(group.id));
}

const Type<computer_group, FingerprintingChoice::notFingerprinted> siteGroupType;
const Prop siteGroup("group", "groups", &Computer_group_of_site, pure);
const Prop siteGroupMember("member", "members", &Member_of, pure);
const Prop siteGroupId("id", "ids", &Id_of, pure);

// ---- Manual and server-based groups ----

const UStringRef<UTF8> cClientSection = U8("Client");

struct ManualKind {
    static constexpr const char* typeName = "manual group";
    static constexpr const char* prefix = "__Group_0_";
    // Every setting of the section counts, deleted ones too.
    static constexpr bool onlyLiveSettings = false;
};

struct ServerBasedKind {
    static constexpr const char* typeName = "server based group";
    static constexpr const char* prefix = "__Group_1_";
    static constexpr bool onlyLiveSettings = true;
};

template <class Kind>
UStringRef<UTF8> Prefix() {
    static const std::string text = Kind::prefix;
    return StdToUTF8Ref(text);
}

bool StartsWith(const UStringRef<UTF8>& text, const UStringRef<UTF8>& start) {
    return text.SizeInUnits() >= start.SizeInUnits() &&
           std::equal(start.begin(), start.end(), text.begin());
}

bool SameBytes(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return a.SizeInUnits() == b.SizeInUnits() && std::equal(a.begin(), a.end(), b.begin());
}

// A stored setting name as the groups compare it: percent-decoded in the content exchange
// character set. A name that does not decode (a broken escape, bytes the character set lacks)
// is taken by its bytes.
AutoUString<UTF8> DecodedName(const UStringRef<UTF8>& stored) {
    try {
        return PercentDecodeToUTF8WithEncoding(stored, IANANamedTextEncoding(GetZQVEncodingName()),
                                               CharacterSet::Stop);
    } catch (const DebuggableException&) {
        return MakeUString(stored);
    }
}

using SectionIterator = WrappedSettingIterator<UnixSettingIterator>;

template <class Kind>
bool Considered(SectionIterator& at) {
    if (!Kind::onlyLiveSettings) return true;
    UnixSetting& item = *at;
    return item.Exists() && !item.Deleted();
}

// The first setting of the client section, from its start, whose decoded name is `name`; the
// iterator stands at the end when there is none.
template <class Kind>
SectionIterator FindByDecodedName(const UStringRef<UTF8>& name) {
    SectionIterator at = GetSettingStore().FindSection(cClientSection);
    for (; !at.AtEnd(); ++at) {
        if (!Considered<Kind>(at)) continue;
        if (SameBytes(DecodedName(at.Get().Name().Ref()).Ref(), name)) break;
    }
    return at;
}

// One client setting standing for a group: its whole decoded name, prefix included, and its
// value.
template <class Kind>
class setting_group {
public:
    static constexpr const char* inspectorTypeName = Kind::typeName;

    setting_group(const UStringRef<UTF8>& name, const UStringRef<UTF8>& value)
        : name(MakeUString(name)), value(MakeUString(value)) {}

    AutoUString<UTF8> name;
    AutoUString<UTF8> value;
};

template <class Kind>
setting_group<Kind> GroupAt(SectionIterator& at) {
    const AutoUString<UTF8> decoded = DecodedName(at.Get().Name().Ref());
    return setting_group<Kind>(decoded.Ref(), (*at).Value().Ref());
}

template <class Kind>
inspector_string AsString(const setting_group<Kind>& group) {
    const UStringRef<UTF8> name = group.name.Ref();
    const UStringRef<UTF8> prefix = Prefix<Kind>();
    if (name.SizeInUnits() <= prefix.SizeInUnits() || !StartsWith(name, prefix))
        throw NoSuchObject();
    return UTF8ToInspectorString(UStringRef<UTF8>(name.begin() + prefix.SizeInUnits(), name.end()));
}

template <class Kind>
boolean IsMember(Of, const setting_group<Kind>& group) {
    if (group.value.Ref().IsEmpty()) throw NoSuchObject();
    return boolean(SameBytes(group.value.Ref(), U8("True")));
}

template <class Kind>
bool GetSetting(InspectorResult<setting> result, Of, const setting_group<Kind>& group) {
    const SectionIterator at = FindByDecodedName<Kind>(group.name.Ref());
    if (at.AtEnd()) return false;
    result.Construct(at);
    return true;
}

template <class Kind>
bool NamedGroup(InspectorResult<setting_group<Kind>> result, const inspector_string& name, Of,
                const client&) {
    const UStringRef<UTF8> given = name.Text();
    if (given.IsEmpty()) return false;
    const UStringRef<UTF8> prefix = Prefix<Kind>();
    const std::string full =
        StartsWith(given, prefix) ? UTF8ToStd(given) : UTF8ToStd(prefix) + UTF8ToStd(given);
    SectionIterator at = FindByDecodedName<Kind>(StdToUTF8Ref(full));
    if (at.AtEnd()) return false;
    result.Construct(GroupAt<Kind>(at));
    return true;
}

// Every group of the kind, in the order of the client section. Finished is the section's end;
// Next throws NoSuchObject when no group is left before it.
template <class Kind>
class setting_group_iterator {
public:
    void Start(Of, const client&) {
        section.emplace(GetSettingStore().FindSection(cClientSection));
    }
    bool Finished(Of, const client&) { return !section || section->AtEnd(); }
    setting_group<Kind> Next(Of, const client&) {
        while (section && !section->AtEnd()) {
            SectionIterator& at = *section;
            if (Considered<Kind>(at) && StartsWith(at.Get().Name().Ref(), Prefix<Kind>())) {
                setting_group<Kind> group = GroupAt<Kind>(at);
                ++at;
                return group;
            }
            ++at;
        }
        throw NoSuchObject();
    }

private:
    std::optional<SectionIterator> section;
};

using manual_group = setting_group<ManualKind>;
using serverbased_group = setting_group<ServerBasedKind>;
using manual_group_iterator = setting_group_iterator<ManualKind>;
using serverbased_group_iterator = setting_group_iterator<ServerBasedKind>;

// The six registrations of one kind, in their order.
template <class Kind>
struct GroupRegistrations {
    using Group = setting_group<Kind>;
    using Iterator = setting_group_iterator<Kind>;

    const Cast<Group, inspector_string> asString{"string", &AsString<Kind>, pure};
    const Type<Group, FingerprintingChoice::notFingerprinted> type;
    const Prop setting{"setting", "settings", &GetSetting<Kind>, unknown};
    const Prop member{"member", "members", &IsMember<Kind>, unknown};
    const Prop named{Kind::typeName, PluralOf(Kind::typeName), &NamedGroup<Kind>, unknown};
    const IteratedPropertyOfObject<Iterator, Group, client> all{
        Kind::typeName,      PluralOf(Kind::typeName), &Iterator::Start,
        &Iterator::Finished, &Iterator::Next,          unknown};

    static const char* PluralOf(const char* singular) {
        static const std::string plural = std::string(singular) + "s";
        return plural.c_str();
    }
};

const GroupRegistrations<ManualKind> manualGroups;
const GroupRegistrations<ServerBasedKind> serverBasedGroups;

} // namespace
