// SiteType: the kinds, their text forms and the parser.
#include "agent/sites/SiteType.h"
#include "foundation/core/textview/StdTextViews.h"

#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <string>

namespace {

// Maps a site's kind to a text form and back. The parser compares a form with these constants, and
// AsString builds forms from the same ones, so changing a constant makes forms stored earlier
// unreadable. The custom and operator forms carry further fields after a ':', while the others are
// the bare constant. The built text is cached in the object.
const UStringRef<UTF8> cSiteIsDravin = U8(">Dravin Remote Site");
const UStringRef<UTF8> cSiteIsMasterAction = U8(">Master Action Site");
const UStringRef<UTF8> cSiteIsOperator = U8(">Operator Action Site");
const UStringRef<UTF8> cSiteIsCustomSite = U8(">Custom Site");
const UStringRef<UTF8> cSiteIsMailboxSite = U8(">Mailbox Site");

// The operator numbers from here up are refused.
constexpr std::uint32_t cFirstRefusedOperatorNumber = 4294967195u;

bool Same(const UStringRef<UTF8>& a, const UStringRef<UTF8>& b) {
    return a.SizeInUnits() == b.SizeInUnits() && std::equal(a.begin(), a.end(), b.begin());
}

// The rest after `prefix` and a ':', or null when the text does not start so.
const std::uint8_t* AfterPrefixAndColon(const UStringRef<UTF8>& text,
                                        const UStringRef<UTF8>& prefix) {
    const auto size = prefix.SizeInUnits();
    // The text must be longer than the prefix, which makes reading the byte after it valid.
    if (text.SizeInUnits() <= size || !std::equal(prefix.begin(), prefix.end(), text.begin()))
        return nullptr;
    return text.begin()[size] == ':' ? text.begin() + size + 1 : nullptr;
}

std::string Bytes(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

} // namespace

SiteType::SiteType(bool action, std::uint32_t number, const UStringRef<UTF8>& name,
                   const UStringRef<UTF8>& customTag, bool mailbox)
    : actionSite(action), mailboxSite(mailbox), sequenceNumber(number), operatorName(name),
      customSiteTag(customTag) {
    // The kind follows from which texts are filled in. A custom tag wins over an operator name,
    // and both count only when `action` is set.
    customSite = actionSite && !customSiteTag.Ref().IsEmpty();
    operatorSite = actionSite && !customSite && !operatorName.Ref().IsEmpty();
    if (customSite) {
        actionSite = operatorSite = mailboxSite = false;
    } else if (mailboxSite) {
        // A mailbox site always counts as an action site, even when `action` was false, and never
        // as an operator site.
        actionSite = true;
        operatorSite = customSite = false;
    }
}

// Parses a form by exact, case-sensitive comparison. A form that matches nothing, or an operator
// form that is refused, leaves the members at their initial values without an error.
SiteType::SiteType(const UStringRef<UTF8>& form) {
    if (Same(form, cSiteIsMasterAction)) {
        actionSite = true;
    } else if (const std::uint8_t* tag = AfterPrefixAndColon(form, cSiteIsCustomSite)) {
        customSite = true;
        customSiteTag = UStringRef<UTF8>(tag, form.end());
    } else if (Same(form, cSiteIsMailboxSite)) {
        actionSite = mailboxSite = true;
    } else if (const std::uint8_t* rest = AfterPrefixAndColon(form, cSiteIsOperator)) {
        // Only the first ':' separates number and name, so ">Operator Action Site:12:a:b" gives
        // number 12 and name "a:b".
        const std::uint8_t* colon = std::find(rest, form.end(), ':');
        if (colon == form.end()) return;
        const std::uint32_t number = ReadAsciiDecimalNumeral(ConstData(rest, colon));
        // The largest number accepted is 4294967194. Members are set only after this test, so a
        // refused form leaves nothing half set.
        if (number >= cFirstRefusedOperatorNumber) return;
        actionSite = operatorSite = true;
        sequenceNumber = number;
        operatorName = UStringRef<UTF8>(colon + 1, form.end());
    }
}

// Starting from a fresh object also drops the cached text, which would otherwise still describe
// the old kind.
void SiteType::SetMasterActionType() {
    *this = SiteType();
    actionSite = true;
}

UStringRef<UTF8> SiteType::AsString() const {
    // The cached text is returned without comparing it with the members, so code that changes a
    // member afterwards must clear it.
    if (!text.Ref().IsEmpty()) return text.Ref();
    std::string form;
    // The operator case must be tested before the plain action case, because operator sites have
    // both flags set.
    if (actionSite && operatorSite)
        form = Bytes(cSiteIsOperator) + ":" + std::to_string(sequenceNumber) + ":" +
               Bytes(operatorName.Ref());
    else if (actionSite)
        form = Bytes(mailboxSite ? cSiteIsMailboxSite : cSiteIsMasterAction);
    else if (customSite)
        form = Bytes(cSiteIsCustomSite) + ":" + Bytes(customSiteTag.Ref());
    else
        form = Bytes(cSiteIsDravin);
    text = StdToUTF8Ref(form);
    return text.Ref();
}

// Leaves the cached text out, so two equal types match whether or not AsString has been called on
// either.
bool SiteType::operator==(const SiteType& other) const {
    return actionSite == other.actionSite && operatorSite == other.operatorSite &&
           customSite == other.customSite && mailboxSite == other.mailboxSite &&
           sequenceNumber == other.sequenceNumber &&
           Same(operatorName.Ref(), other.operatorName.Ref()) &&
           Same(customSiteTag.Ref(), other.customSiteTag.Ref());
}
