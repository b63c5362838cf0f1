// Gather URLs: tags, their kinds and numbers, and sister URLs.
#include "agent/sites/GatherURLs.h"

#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <string>

namespace {

const UStringRef<UTF8> cActionSiteTag = U8("actionsite");
const UStringRef<UTF8> cOperatorSitePrefix = U8("opsite");
const UStringRef<UTF8> cMailboxSitePrefix = U8("mailboxsite");
const UStringRef<UTF8> cCustomSitePrefix = U8("CustomSite_");

bool StartsWith(const UStringRef<UTF8>& text, const UStringRef<UTF8>& prefix) {
    return text.SizeInUnits() >= prefix.SizeInUnits() &&
           std::equal(prefix.begin(), prefix.end(), text.begin());
}

ConstData After(const UStringRef<UTF8>& text, const UStringRef<UTF8>& prefix) {
    const auto skip = std::min(text.SizeInUnits(), prefix.SizeInUnits());
    return ConstData(text.begin() + skip, text.end());
}

AutoUString<UTF8> Tag(const UStringRef<UTF8>& prefix, const std::string& number) {
    std::string text(reinterpret_cast<const char*>(prefix.begin()), prefix.SizeInUnits());
    text += number;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return MakeUString(UStringRef<UTF8>(bytes, bytes + text.size()));
}

} // namespace

GatherURLInfo::GatherURLInfo(const UStringRef<UTF8>& text) : url(text), info(url) {
    Scan();
}

GatherURLInfo::GatherURLInfo(const URL& source) : url(source), info(url) {
    Scan();
}

void GatherURLInfo::Scan() {
    if (!info.HasPath()) return;
    const URLPathLoop last(info.Path(), URLPathLoop::AtEnd());
    if (!last.Done()) tag = last.Current().UText();
}

bool GatherURLInfo::IsActionSite() const {
    return IsActionSiteTag(tag);
}

bool GatherURLInfo::IsOperatorSite() const {
    return IsOperatorSiteTag(tag);
}

bool GatherURLInfo::IsMailboxSite() const {
    return IsMailboxSiteTag(tag);
}

bool GatherURLInfo::IsCustomSite() const {
    return IsCustomSiteTag(tag);
}

bool GatherURLInfo::IsExternalSite() const {
    return !tag.IsEmpty() && !IsActionSite() && !IsOperatorSite() && !IsMailboxSite() &&
           !IsCustomSite();
}

std::uint32_t GatherURLInfo::OperatorSiteNumber() const {
    return ::OperatorSiteNumber(tag);
}

std::uint64_t GatherURLInfo::MailboxSiteNumber() const {
    return ::MailboxSiteNumber(tag);
}

URL GatherURLInfo::BuildSisterURL(const UStringRef<UTF8>& newTag) const {
    URLBuilder builder;
    if (info.HasScheme()) builder.Scheme(info.Scheme());
    if (info.HasAuthority()) builder.Authority(info.Authority());
    URLPathBuilder path = builder.Path();
    path.Absolute();
    if (info.HasPath()) {
        URLPathLoop loop(info.Path(), URLPathLoop::AtStart());
        const URLPathLoop last(info.Path(), URLPathLoop::AtEnd());
        // The components keep their escapes: encoding them again would change their names.
        for (; !loop.Done() && !(loop == last); ++loop)
            path.AddEncoded(loop.Current().UText());
    }
    path.Add(newTag);
    path.End();
    return builder.Finish();
}

URL GatherURLInfo::BuildActionSiteURL() const {
    return BuildSisterURL(ActionSiteTag());
}

UStringRef<UTF8> ActionSiteTag() {
    return cActionSiteTag;
}

AutoUString<UTF8> OperatorSiteTag(std::uint32_t number) {
    return Tag(cOperatorSitePrefix, std::to_string(number));
}

AutoUString<UTF8> MailboxSiteTag(std::uint64_t computerId) {
    return Tag(cMailboxSitePrefix, std::to_string(computerId));
}

bool IsActionSiteTag(const UStringRef<UTF8>& tag) {
    return tag.SizeInUnits() == cActionSiteTag.SizeInUnits() && StartsWith(tag, cActionSiteTag);
}

bool IsOperatorSiteTag(const UStringRef<UTF8>& tag) {
    return StartsWith(tag, cOperatorSitePrefix);
}

bool IsMailboxSiteTag(const UStringRef<UTF8>& tag) {
    return StartsWith(tag, cMailboxSitePrefix);
}

bool IsCustomSiteTag(const UStringRef<UTF8>& tag) {
    return StartsWith(tag, cCustomSitePrefix);
}

std::uint32_t OperatorSiteNumber(const UStringRef<UTF8>& tag) {
    return ReadAsciiDecimalNumeral(After(tag, cOperatorSitePrefix));
}

std::uint64_t MailboxSiteNumber(const UStringRef<UTF8>& tag) {
    return ReadAsciiDecimalNumeral64(After(tag, cMailboxSitePrefix));
}

bool ValidSiteTag(const UStringRef<UTF8>& tag) {
    if (tag.IsEmpty() || tag.SizeInUnits() > 64) return false;
    return std::all_of(tag.begin(), tag.end(), [](std::uint8_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

URL BuildOperatorGatherURL(const URL& actionSiteURL, std::uint32_t number) {
    return GatherURLInfo(actionSiteURL).BuildSisterURL(OperatorSiteTag(number).Ref());
}

URL BuildMailboxSiteGatherURL(const URL& actionSiteURL, std::uint64_t computerId) {
    return GatherURLInfo(actionSiteURL).BuildSisterURL(MailboxSiteTag(computerId).Ref());
}

AutoUString<UTF8> LastComponentName(const URLInfo& info) {
    if (!info.HasPath()) throw URLHasNoLastComponent();
    const URLPathLoop last(info.Path(), URLPathLoop::AtEnd());
    if (last.Done()) throw URLHasNoLastComponent();
    return last.Current().Name().DecodedUText();
}

AutoUString<UTF8> LastComponentName(const URL& url) {
    return LastComponentName(URLInfo(url));
}
