// The relevance "site" and its properties: the site being evaluated, a site by name, every site
// of the host's list, and of one site its names, locator, tag, type, folders, masthead, gather
// times and schedule, versions and state. The entries come from the site context, the folders
// from the storage context of the evaluating program.
#include "agent/inspectors/sites/AllowedSite.h"
#include "agent/inspectors/sites/Site.h"
#include "agent/sites/SiteMap.h"
#include "files/storage/ReservedNames.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/textops/TextComparison.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"
#include "relevance/types/version/SiteVersionList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Fetches the site interface anew on each call, so nothing here holds on to a context between
// evaluations. The dynamic_cast yields null both when no context is installed and when the
// installed one does not offer this interface, so either way the caller gets NoInspectorContext.
// Its operations are function pointers that may be unset, which is why each caller tests the one
// it needs before calling it.
const InspectorSiteContext& SiteContext() {
    const auto* context =
        dynamic_cast<const InspectorSiteContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

// A null result means an empty list and is no error; only a context without the operation throws.
// The walks below therefore need no special case for a host without sites.
const SiteMap* ListHead() {
    const InspectorSiteContext& context = SiteContext();
    if (context.GetSiteList == nullptr) throw InspectorSiteContextError();
    return context.GetSiteList();
}

// Separate from SiteContext because a context may offer one interface and lack the other: the
// names and times of a site need no storage interface, its folders do.
const InspectorStorageContext& StorageContext() {
    const auto* context =
        dynamic_cast<const InspectorStorageContext*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

// The site's folder location, owned by the caller.
std::unique_ptr<FileLocation> SiteFolderLocation(const site& value) {
    const InspectorStorageContext& storage = StorageContext();
    if (storage.GetSiteAdviceLocation == nullptr) throw InspectorStorageContextError();
    // The folder is looked up by the stored name, so a custom site is found by its internal name
    // and not by the one that "name" shows. The unique_ptr takes over the location the operation
    // returns.
    return std::unique_ptr<FileLocation>(
        storage.GetSiteAdviceLocation(&InspectorFileLocation, value.SiteName()));
}

// The last segment of the locator's path, as stored; NoSuchObject when the path has none.
UStringRef<UTF8> TagOf(const SiteMap& entry) {
    const URLInfo info(entry.siteLocator.Ref());
    if (!info.HasPath()) throw NoSuchObject();
    const URLPathLoop last(info.Path(), URLPathLoop::AtEnd{});
    if (last.Done()) throw NoSuchObject();
    return last.Current().UText();
}

// Turns the missing tag that TagOf reports by exception into a plain "no match". Without this, one
// locator without a path would end the search in NamedSite before later entries were tried. Other
// exceptions still pass through.
bool HasTag(const SiteMap& entry, const UStringRef<UTF8>& name) {
    try {
        return EqualIgnoringCase(TagOf(entry), name);
    } catch (const NoSuchObject&) {
        // An entry without a path segment has no tag; the entries after it are still asked.
        return false;
    }
}

} // namespace

// A view into the entry: it must not be kept longer than the entry itself.
UStringRef<UTF8> site::SiteName() const {
    return entry->name.Ref();
}

AutoUString<UTF8> site::SiteUrl() const {
    return MakeUString(entry->siteLocator.Ref());
}

bool site::IsCustom() const {
    return entry->siteType.IsCustomSite();
}

// Tells two nulls apart: an unset operation is a fault of the context and throws
// InspectorSiteContextError, while a null entry just means that no site is being evaluated.
site CurrentSite() {
    const InspectorSiteContext& context = SiteContext();
    if (context.GetCurrentSite == nullptr) throw InspectorSiteContextError();
    const SiteMap* entry = context.GetCurrentSite();
    if (entry == nullptr) throw NoSuchObject();
    return site(entry);
}

site NamedSite(const inspector_string& name) {
    const UStringRef<UTF8> wanted = name.Text();
    const SiteMap* head = ListHead();
    // This name is settled here alone: the branch returns or throws, so a list without a mailbox
    // site gives NoSuchObject even if some other entry has the tag "mailboxsite".
    if (Ascii::EqualIgnoringCase(ConstData(wanted.begin(), wanted.end()),
                                 ConstData(U8("mailboxsite").begin(), U8("mailboxsite").end()))) {
        for (const SiteMap* entry = head; entry != nullptr; entry = entry->next)
            if (entry->siteType.IsMailboxSite()) return site(entry);
        throw NoSuchObject();
    }
    // Both tests are made on one entry before the walk moves on, so an earlier entry that matches
    // by tag wins over a later one that matches by its full locator. The tag is worked out only
    // when the locator differs.
    for (const SiteMap* entry = head; entry != nullptr; entry = entry->next)
        if (EqualIgnoringCase(entry->SiteLocatorDecoded(), wanted) || HasTag(*entry, wanted))
            return site(entry);
    throw NoSuchObject();
}

folder ClientFolder(Of, const site& value) {
    const std::unique_ptr<FileLocation> location = SiteFolderLocation(value);
    folder result(true, *location);
    if (!result.PassesFolderCheck()) throw NoSuchObject();
    return result;
}

// Hashes the list's change number and not its entries, so the cost does not grow with the list. A
// property registered with this must not depend on entry fields that change while the number stays
// the same.
void DependsOnSiteList(Fingerprinter& fingerprinter) {
    const InspectorSiteContext& context = SiteContext();
    if (context.GetSiteListInstance == nullptr) throw InspectorSiteContextError();
    FingerprintBytewise(fingerprinter, context.GetSiteListInstance());
}

AutoUString<UTF8> GetCustomSiteName(const UStringRef<UTF8>& storedName) {
    const InspectorSiteContext& context = SiteContext();
    if (context.GetCustomSiteName == nullptr) throw InspectorSiteContextError();
    return context.GetCustomSiteName(storedName);
}

namespace {

// Walks the list in its stored order through the entries' own next pointers. Start has to come
// first: until then current is null and the walk counts as finished. With three entries, three
// calls of Next return them and the fourth would throw.
class site_iterator {
public:
    void Start() { current = ListHead(); }
    bool Finished() { return current == nullptr; }
    site Next() {
        if (current == nullptr) throw NoSuchObject();
        // The entry is captured before current moves on; the other way round, the first site would
        // be skipped and the last call would wrap a null entry.
        const site value(current);
        current = current->next;
        return value;
    }

private:
    const SiteMap* current = nullptr;
};

site CurrentSite_of_world() {
    return CurrentSite();
}

site NamedSite_of_world(const inspector_string& name) {
    return NamedSite(name);
}

// Reinterprets the characters as UTF-8 units without converting them, so the text passed must
// already be UTF-8; the words in this code are plain ASCII.
inspector_string Text(const char* text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text);
    return UTF8ToInspectorString(
        UStringRef<UTF8>(begin, begin + std::char_traits<char>::length(text)));
}

inspector_string GatherScheduleAuthority(Of, const site& value) {
    static const char* const words[] = {"Publisher", "Custom", "Manual", "Disable"};
    const ScheduleOption option = value.Entry().scheduleOption;
    // Keeps the index within the four words, whose last index is 3. A word added to the array
    // needs this bound raised with it, or it can never be returned.
    if (option > 3) throw NoSuchObject();
    return Text(words[option]);
}

// The context is asked only for a custom site, so other sites have a name even where
// GetCustomSiteName is unset.
inspector_string SiteName_of(Of, const site& value) {
    if (!value.IsCustom()) return UTF8ToInspectorString(value.SiteName());
    AutoUString<UTF8> name = GetCustomSiteName(value.SiteName());
    return AsInspectorString(name);
}

// Gives the locator as stored, whereas NamedSite compares with the decoded form.
inspector_string SiteURL(Of, const site& value) {
    return UTF8ToInspectorString(value.Entry().siteLocator.Ref());
}

inspector_string SiteTag(Of, const site& value) {
    return UTF8ToInspectorString(TagOf(value.Entry()));
}

// The order decides for sites with several flags: an action site that is also an operator site is
// an "Operator Site", and custom is tested before mailbox. A site with none of the four flags gets
// the last text.
inspector_string SiteTypeString(Of, const site& value) {
    const SiteType& type = value.Entry().siteType;
    if (type.IsActionSite() && !type.IsOperatorSite() && !type.IsMailboxSite())
        return Text("Master Action Site");
    if (type.IsOperatorSite()) return Text("Operator Site");
    if (type.IsCustomSite()) return Text("Custom Site");
    if (type.IsMailboxSite()) return Text("Mailbox Site");
    return Text("Dravin Site");
}

// Has no value for any site, though the phrase still binds; "client folder" is the property that
// yields a folder.
folder SiteFolder(Of, const site&) {
    throw NoSuchObject();
}

// Goes in two steps: the site's folder first, then the data location the context derives from it,
// in which the reserved masthead name is looked up. The folder location must stay alive through
// the second call, which takes it by reference.
file Masthead(Of, const site& value) {
    const std::unique_ptr<FileLocation> siteFolder = SiteFolderLocation(value);
    const InspectorStorageContext& storage = StorageContext();
    if (storage.GetSiteDataLocation == nullptr) throw InspectorStorageContextError();
    const std::unique_ptr<FileLocation> local(
        storage.GetSiteDataLocation(&InspectorFileLocation, *siteFolder));
    file result(true, local->Child(cRESERVED_SITE_MASTHEAD));
    if (!result.PassesFileCheck()) throw NoSuchObject();
    return result;
}

moment LastGatherTime(Of, const site& value) {
    return AsMoment(value.Entry().lastDate);
}

moment SubscribeTime(Of, const site& value) {
    return AsMoment(value.Entry().startDate);
}

// Options 0 and 1, "Publisher" and "Custom" in GatherScheduleAuthority, each have their own repeat
// count in seconds: option 0 with a publisherRepeat of 3600 gives one hour. The other options have
// no interval and so no value.
time_interval GatherScheduleTimeInterval(Of, const site& value) {
    const SiteMap& entry = value.Entry();
    if (entry.scheduleOption == 0) return second_of() * integer(entry.publisherRepeat);
    if (entry.scheduleOption == 1) return second_of() * integer(entry.userRepeat);
    throw NoSuchObject();
}

integer Version(Of, const site& value) {
    return integer(static_cast<std::int64_t>(value.Entry().currentVersion));
}

SiteVersionList VersionList(Of, const site& value) {
    return SiteVersionList(value.Entry().currentManyVersion);
}

boolean Evaluated(Of, const site& value) {
    return boolean(value.Entry().unevaluatedCount == 0);
}

// Goes through AllowedSite, which reads the file on each call, so asking this of three sites reads
// it three times. A restricted site value instead keeps the list it was made with.
boolean Allowed(Of, const site& value) {
    return boolean(AllowedSite(value.Entry().siteLocator.Ref(), value.IsCustom()));
}

// The unknown entry serves answers that can change while the site list keeps its number, such as
// gather times, versions and the site being evaluated.
constexpr FingerprintFunction unknown = UnknownDependency;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<site, FingerprintingChoice::notFingerprinted> siteType;
const Prop currentSite("current site", "current sites", &CurrentSite_of_world, unknown);
// The phrase "site" is registered twice: here with a name, giving one site, and below without one,
// giving the whole list. Both answers hold until the list's change number moves.
const Prop namedSite("site", "sites", &NamedSite_of_world, &DependsOnSiteList);
const IteratedPropertyOfWorld<site_iterator, site> sites("site", "sites", &site_iterator::Start,
                                                         &site_iterator::Finished,
                                                         &site_iterator::Next, &DependsOnSiteList);
// The plurals are phrases that relevance text is written with, so a changed spelling, even of
// "authoritys", would stop existing expressions from binding.
const Prop authority("gather schedule authority", "gather schedule authoritys",
                     &GatherScheduleAuthority, unknown);
const Prop name("name", "names", &SiteName_of, pure);
const Prop url("url", "urls", &SiteURL, pure);
const Prop tag("site tag", "site tags", &SiteTag, pure);
const Prop type("type", "types", &SiteTypeString, pure);
const Prop siteFolder("folder", "folders", &SiteFolder, unknown);
const Prop clientFolder("client folder", "client folders", &ClientFolder, pure);
const Prop masthead("masthead", "mastheads", &Masthead, unknown);
const Prop lastGather("last gather time", "last gather times", &LastGatherTime, unknown);
const Prop subscribe("subscribe time", "subscribe times", &SubscribeTime, pure);
const Prop interval("gather schedule time interval", "gather schedule time intervals",
                    &GatherScheduleTimeInterval, unknown);
const Prop version("version", "versions", &Version, unknown);
const Prop versionList("site version list", "site version lists", &VersionList, unknown);
const Prop evaluated("evaluated", "evaluateds", &Evaluated, unknown);
// Depends on a file that can change with neither the site nor the list changing, so neither pure
// nor DependsOnSiteList would fit.
const Prop allowed("allowed", "alloweds", &Allowed, unknown);

} // namespace
