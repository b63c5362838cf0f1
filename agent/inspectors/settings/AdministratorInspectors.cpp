// The relevance administrators of the client: the items of section "Administrators" of the
// client store whose value is "allow" in any letter case, by name and listed, and the
// "administrative rights" of the client, whose "enabled" is always true.
#include "agent/inspectors/settings/Setting.h"
#include "files/inspectors/client/Client.h"
#include "foundation/text/textops/TextComparison.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Boolean.h"

namespace {

const UStringRef<UTF8> cAdministratorsSection = U8("Administrators");

// An item with a value that, lower-cased, is "allow".
bool IsAdministrator(const setting& item) {
    if (item.Deleted() || !item.Item().Exists()) return false;
    return EqualIgnoringCase(item.Item().Value().Ref(), U8("allow"));
}

bool administrator_of_client(InspectorResult<setting> result, const inspector_string& name, Of,
                             const client&) {
    if (name.Text().IsEmpty()) return false;
    const WrappedSettingIterator<UnixSettingIterator> found =
        GetSettingStore().FindItem(cAdministratorsSection, name.Text());
    if (found.AtEnd()) return false;
    const setting item(found);
    if (!IsAdministrator(item)) return false;
    result.Construct(item);
    return true;
}

class administrator_iterator : public setting_iterator {
public:
    void Start(Of, const client&) { setting_iterator::Start(cAdministratorsSection); }
    bool Finished(Of, const client&) { return setting_iterator::Finished(); }
    setting Next(Of, const client&) {
        for (;;) {
            setting item = setting_iterator::Next();
            if (IsAdministrator(item)) return item;
        }
    }
};

class administrative_rights {
public:
    static constexpr const char* inspectorTypeName = "administrative rights";
};

administrative_rights administrative_rights_of(Of, const client&) {
    return administrative_rights();
}

boolean enabled_of(Of, const administrative_rights&) {
    return boolean(true);
}

const Type<administrative_rights, FingerprintingChoice::notFingerprinted> rightsType;
const Prop named("administrator", "administrators", &administrator_of_client, UnknownDependency);
const IteratedPropertyOfObject<administrator_iterator, setting, client>
    listed("administrator", "administrators", &administrator_iterator::Start,
           &administrator_iterator::Finished, &administrator_iterator::Next,
           DependsOnlyOnParameters);
const Prop rights("administrative rights", "administrative rightss", &administrative_rights_of,
                  UnknownDependency);
const Prop enabled("enabled", "enableds", &enabled_of, UnknownDependency);

} // namespace
