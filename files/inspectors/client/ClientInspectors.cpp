// The relevance "client" and its properties: where the agent is installed and keeps its data, the
// identity it last registered with, when it last heard a command and posted a report, whether it
// authenticates with a client certificate, its character sets and its banned prefetch plug-ins.
// Each getter reaches the agent's state through one interface of the evaluating program's
// context and fails with NoInspectorContext when the context lacks it; only the local and the
// content character sets fall back to the process's own encoding names.
#include "files/inspectors/client/Client.h"
#include "files/inspectors/client/ClientInfo.h"
#include "files/storage/ReservedNames.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/contexts/AuthenticationContext.h"
#include "relevance/engine/contexts/InspectorCharacterSetContext.h"
#include "relevance/engine/contexts/InspectorEvaluationManagerContext.h"
#include "relevance/engine/contexts/InspectorPluginBlackListContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/contexts/WakeOnLanContext.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/subnets/SubnetText.h"
#include "relevance/types/address/InspectorAddress.h"
#include "relevance/types/certificate/X509Certificate.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/Moment.h"

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace {

// Answers the properties of "client" by casting the evaluating program's current context to the
// interface a getter needs, then turning what that interface says into a relevance value. Optional
// operations are function pointers that are tested for null before use, and an answer the context
// does not have becomes NoSuchObject or a false return, so that "exists" gives False instead of an
// error. The client is kept in one function-local static, which client_of_world fills and
// ResetClientForTesting empties. The two plural properties keep their list in an iterator object,
// so First has to run before Next. The constants at the end tie the phrases to the getters as they
// are constructed.
template <class Interface>
const Interface& ContextInterface() {
    // The interfaces are separate bases of the context's class, so this is a cast across the
    // hierarchy that only the object's run-time type can settle. A null context also casts to
    // null, so having no context and having one without the interface end in the same exception.
    const auto* context = dynamic_cast<const Interface*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}

inspector_string StringOfBytes(const std::string& bytes) {
    return AsInspectorString(ConstData(std::string_view(bytes)));
}

// Returns the pointer itself by reference, so that one caller can fill it and another can empty
// it. As a function-local static it is constructed on the first call, whatever the order in which
// other statics are set up.
std::unique_ptr<client>& CachedClient() {
    static std::unique_ptr<client> cached;
    return cached;
}

// The process-wide client, built on first success; a failure leaves it unbuilt.
client client_of_world() {
    std::unique_ptr<client>& cached = CachedClient();
    // If the location is missing or is not a file, the exception leaves before the assignment and
    // the next call tries again. After a success the location is not asked for again, so a later
    // change of it goes unnoticed until a reset.
    if (!cached) cached = std::make_unique<client>(UnixPlatform::client_of_world());
    // Returns a copy, so a value already handed out outlives a reset of the cached one.
    return *cached;
}

// A false return means that the context knows no address yet. It becomes NoSuchObject, while a
// context without the interface stays an error.
ipv4or6_inspector_address RegistrationAddress(Of, const client&) {
    IPAddressUnified address;
    if (!ContextInterface<WakeOnLanContext>().GetAddress(address)) throw NoSuchObject();
    return ipv4or6_inspector_address(address);
}

ipv4or6_inspector_address RegistrationSubnetAddress(Of, const client&) {
    IPSubnetUnified subnet;
    if (!ContextInterface<WakeOnLanContext>().GetSubnetAddress(subnet)) throw NoSuchObject();
    return ipv4or6_inspector_address(subnet.Address());
}

inspector_string RegistrationCidrAddress(Of, const client&) {
    const WakeOnLanContext& context = ContextInterface<WakeOnLanContext>();
    IPAddressUnified address;
    IPSubnetUnified subnet;
    if (!context.GetAddress(address) || !context.GetSubnetAddress(subnet)) throw NoSuchObject();
    return IPSubnetInspectorString(address, subnet.Mask(), false);
}

inspector_string RegistrationMACAddress(Of, const client&) {
    // Seventeen characters hold six two-digit groups and the five separators between them, as in
    // 00-11-22-33-44-55.
    USAsciiStringOfCapacity<17> text;
    if (!ContextInterface<WakeOnLanContext>().GetMacAddress(text)) throw NoSuchObject();
    return AsInspectorString(text.Bytes());
}

// The text is a constant and the client is not read, but the phrase is "brand of client", so a
// client must still be found before this runs.
inspector_string ClientBrand_of(Of, const client&) {
    return AsInspectorString(cRESERVED_COMPANY_NAME);
}

bool ClientBuildTarget_of(InspectorResult<inspector_string> result, Of, const client&) {
    result.Construct(AsInspectorString(ConstData("Solaris 11 Sparc")));
    return true;
}

// An instant of 0 or earlier means never: no value.
bool InstantAsMoment(InspectorResult<moment> result, Instant (*read)()) {
    // A missing operation is given the epoch as its answer, which the next test rejects, so it
    // reads as "never" and not as an error.
    const Instant at = read == nullptr ? Instant::Jan_1_1970_GMT() : read();
    // Instants count microseconds from the epoch: 0 and -5 give no value, while 1000000 gives one
    // second past midnight on 1 January 1970.
    if (at.Microseconds() <= 0) return false;
    result.Construct(AsMoment(at));
    return true;
}

// The interface is looked up before its operation is read, so a context without the interface
// throws, while one that merely leaves the operation null gives no value.
bool ClientLastCommand_Of(InspectorResult<moment> result, Of, const client&) {
    return InstantAsMoment(
        result, ContextInterface<InspectorEvaluationManagerContext>().GetLastCommandTime);
}

bool ClientLastReport_Of(InspectorResult<moment> result, Of, const client&) {
    return InstantAsMoment(result,
                           ContextInterface<InspectorEvaluationManagerContext>().GetLastReportTime);
}

// Keeps two failures apart: an operation that was not set is an error of the context, while a
// location that is not a folder at present is only a missing value.
folder ExistingFolder(InspectorStorageContext::LocationFunction location) {
    if (location == nullptr) throw InspectorStorageContextError();
    folder found(location());
    // Rejects a path that does not exist as well as one that names a plain file.
    if (!found.PassesFolderCheck()) throw NoSuchObject();
    return found;
}

folder ZELData_Of(Of, const client&) {
    return ExistingFolder(ContextInterface<InspectorStorageContext>().GetDataLocation);
}

folder StorageFolder_Of(Of, const client&) {
    return ExistingFolder(ContextInterface<InspectorStorageContext>().GetStorageLocation);
}

boolean Authenticating_Of(Of, const client&) {
    return boolean(ContextInterface<AuthenticationContext>().IsAuthenticating());
}

x509_certificate Certificate_Of(Of, const client&) {
    const AuthenticationContext& context = ContextInterface<AuthenticationContext>();
    // Has to come before the certificate is fetched, since a context may have nothing to return
    // then; the one in the tests reads an optional that would be empty.
    if (!context.HasCertificate()) throw NoSuchObject();
    return x509_certificate(context.GetAuthenticationCertificate());
}

// The shared end of the character set getters: an empty name stands for "no name known" and gives
// no value, not an empty string.
inspector_string NamedSet(const std::string& name) {
    if (name.empty()) throw NoSuchObject();
    return StringOfBytes(name);
}

inspector_string ReportCharacterSet(Of, const client&) {
    const InspectorCharacterSetContext& context = ContextInterface<InspectorCharacterSetContext>();
    std::string name;
    // With no operation set the name stays empty, and NamedSet turns that into a missing value.
    // Unlike the local set, this one has no name of the process to fall back to.
    if (context.GetReportSetName != nullptr) context.GetReportSetName(name);
    return NamedSet(name);
}

// The name of the context's set; whatever fails on the way (the interface missing included) gives
// the process's own name instead. A context without the operation gives no name.
inspector_string SetNameWithFallback(void (*InspectorCharacterSetContext::*operation)(std::string&),
                                     const std::string& (*fallback)()) {
    std::string name;
    try {
        // The lookup stands inside the try because its NoInspectorContext is one of the failures
        // that the fallback answers.
        const InspectorCharacterSetContext& context =
            ContextInterface<InspectorCharacterSetContext>();
        // The pointer to member selects which function pointer of the context to read, and the
        // second pair of parentheses calls it. That lets one function serve both the local and the
        // zqv set.
        if (context.*operation != nullptr) (context.*operation)(name);
    } catch (...) {
        // Replaces the whole name, so whatever a failing operation had already written is lost.
        name = fallback();
    }
    // Stands outside the try on purpose: inside it, the NoSuchObject for an empty name would be
    // caught and replaced by the process's name.
    return NamedSet(name);
}

inspector_string ZqvCharacterSet(Of, const client&) {
    return SetNameWithFallback(&InspectorCharacterSetContext::GetZqvSetName, &GetZQVEncodingName);
}

inspector_string LocalCharacterSet(Of, const client&) {
    return SetNameWithFallback(&InspectorCharacterSetContext::GetLocalSetName,
                               &GetLocalEncodingName);
}

// A list that a context fills, walked by a plural: Start gives the first name, Next the ones
// after it; NoSuchObject past the last.
template <class Text>
class NameList {
public:
    // Gives the list itself, for the context to fill. Changing it can leave the cursor pointing at
    // a removed element, so Start has to follow a refill before Next is used.
    std::list<Text>& Names() { return names_; }
    inspector_string Start() {
        cursor_ = names_.begin();
        return Next();
    }
    inspector_string Next() {
        // The cursor stays at the end once it is there, so further calls keep throwing.
        if (cursor_ == names_.end()) throw NoSuchObject();
        // The postfix increment moves the cursor but yields its old position, so the text returned
        // is the one that was current. With two names, Start gives the first, Next the second, and
        // another Next throws.
        return AsText(*cursor_++);
    }

private:
    // The two overloads let Next treat both element types alike; the template argument decides
    // which one is chosen.
    static inspector_string AsText(const std::string& name) { return StringOfBytes(name); }
    static inspector_string AsText(const CopiedUString<UTF8>& name) {
        return AsInspectorString(name.Ref());
    }

    std::list<Text> names_;
    // Declared after the list because its initial value is taken from it. Starting at the end
    // makes a Next without a Start throw instead of reading a stray element.
    typename std::list<Text>::const_iterator cursor_ = names_.end();
};

// Keeps the names between calls, so the context is asked once in First and Next only walks on.
class character_set_iterator {
public:
    inspector_string First(Of, const client&) {
        const InspectorCharacterSetContext& context =
            ContextInterface<InspectorCharacterSetContext>();
        // Emptied before the context is asked, so that names of an earlier walk do not return when
        // the operation is null or only appends.
        list_.Names().clear();
        if (context.GetIANACharacterSets != nullptr) context.GetIANACharacterSets(list_.Names());
        return list_.Start();
    }
    inspector_string Next(Of, const client&) { return list_.Next(); }

private:
    NameList<std::string> list_;
};

// The same walk as for the character sets, but over UTF-8 strings, which is what this interface
// fills its list with.
class plugin_iterator {
public:
    inspector_string First(Of, const client&) {
        const InspectorPluginBlackListContext& context =
            ContextInterface<InspectorPluginBlackListContext>();
        list_.Names().clear();
        if (context.GetBlackListedPlugins != nullptr) context.GetBlackListedPlugins(list_.Names());
        return list_.Start();
    }
    inspector_string Next(Of, const client&) { return list_.Next(); }

private:
    NameList<CopiedUString<UTF8>> list_;
};

constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Prop info("info", "infos", &Info_of);
// Makes client a kind of application, so that inherited properties answer for it too, such as
// "name of client" and "size of client".
const DerivedType<client, application, FingerprintingChoice::notFingerprinted> clientType;
// The getter takes no object, which makes "client" a property of the world. The name means the
// caching function above, not the one in UnixPlatform that it calls.
const Prop clientOfWorld("client", "clients", &client_of_world);
const Prop registrationAddress("registration address", "registration addresses",
                               &RegistrationAddress);
const Prop registrationSubnetAddress("registration subnet address", "registration subnet addresses",
                                     &RegistrationSubnetAddress);
const Prop registrationCidrAddress("registration cidr address", "registration cidr addresses",
                                   &RegistrationCidrAddress);
const Prop registrationMacAddress("registration mac address", "registration mac addresses",
                                  &RegistrationMACAddress);
const Prop brand("brand", "brands", &ClientBrand_of);
const Prop buildTarget("build target", "build targets", &ClientBuildTarget_of);
const Prop lastCommandTime("last command time", "last command times", &ClientLastCommand_Of);
const Prop lastReportTime("last report time", "last report times", &ClientLastReport_Of);
const Prop dataFolder("data folder", "data folders", &ZELData_Of);
const Prop storageFolder("storage folder", "storage folders", &StorageFolder_Of);
const Prop authenticating("authenticating", "authenticatings", &Authenticating_Of);
const Prop certificate("certificate", "certificates", &Certificate_Of);
const IteratedPropertyOfObject<character_set_iterator, inspector_string, client>
    characterSets("character set", "character sets", &character_set_iterator::First,
                  &character_set_iterator::Next, pure);
// Shares its getter with "zqv character set" below, so the two phrases cannot give different
// names.
const Prop deploymentCharacterSet("deployment character set", "deployment character sets",
                                  &ZqvCharacterSet, pure);
const Prop reportCharacterSet("report character set", "report character sets", &ReportCharacterSet,
                              pure);
const Prop zqvCharacterSet("zqv character set", "zqv character sets", &ZqvCharacterSet, pure);
const Prop localCharacterSet("local character set", "local character sets", &LocalCharacterSet,
                             pure);
const IteratedPropertyOfObject<plugin_iterator, inspector_string, client>
    bannedPlugins("banned prefetch plugin", "banned prefetch plugins", &plugin_iterator::First,
                  &plugin_iterator::Next, pure);

} // namespace

// Outside the unnamed namespace so that the tests can link to it. The next evaluation of "client"
// asks the context for the executable again.
void ResetClientForTesting() {
    CachedClient().reset();
}
