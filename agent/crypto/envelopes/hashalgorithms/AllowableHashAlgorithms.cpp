// The allowed digest lists. Every read and write of the two lists, and the making of the one
// object, holds one recursive lock made during static initialisation.
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"

#include "foundation/core/threads/Mutex.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>
#include <string>

namespace {

Mutex& AccessLock() {
    static Mutex accessLock;
    return accessLock;
}

[[maybe_unused]] const bool accessLockMade = (AccessLock(), true);

UStringRef<UTF8> Text(const char* text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

} // namespace

void HashAlgorithms::push_back(const UStringRef<UTF8>& name) {
    if (LookupHashAlgorithmNID(name) == 0) throw InvalidHashAlgorithmName(name);
    names_.emplace_back(name);
}

AutoUString<UTF8> HashAlgorithms::ToString() const {
    AutoUString<UTF8> text;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (i > 0) text += Text(",");
        text += names_[i].Ref();
    }
    return text;
}

bool operator==(const HashAlgorithms& a, const HashAlgorithms& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LookupHashAlgorithmNID(a[i]) != LookupHashAlgorithmNID(b[i])) return false;
    return true;
}

AllowableHashAlgorithms::AllowableHashAlgorithms() {
    PushDefaultAllowed(download_);
    PushDefaultAllowed(signature_);
}

AllowableHashAlgorithms& AllowableHashAlgorithms::The() {
    AutoMutexAquisition hold(AccessLock());
    static AllowableHashAlgorithms* const theLists = new AllowableHashAlgorithms();
    return *theLists;
}

void AllowableHashAlgorithms::PushDefaultAllowed(HashAlgorithms& list) {
    list.clear();
    list.push_back(Text("sha256"));
    list.push_back(Text("sha1"));
}

void AllowableHashAlgorithms::SetAlgorithms(const HashAlgorithms& download,
                                            const HashAlgorithms& signature) {
    AutoMutexAquisition hold(AccessLock());
    download_.clear();
    signature_.clear();
    for (std::size_t i = 0; i < download.size(); ++i)
        if (IsValidHashAlgorithm(download[i])) download_.push_back(download[i]);
    for (std::size_t i = 0; i < signature.size(); ++i)
        if (IsValidHashAlgorithm(signature[i])) signature_.push_back(signature[i]);
}

HashAlgorithms AllowableHashAlgorithms::GetDownloadAlgorithms() const {
    AutoMutexAquisition hold(AccessLock());
    return download_;
}

HashAlgorithms AllowableHashAlgorithms::GetSignatureAlgorithms() const {
    AutoMutexAquisition hold(AccessLock());
    return signature_;
}

bool AllowableHashAlgorithms::IsDownloadAlgorithm(const UStringRef<UTF8>& name) const {
    unsigned long index = 0;
    return IsInWhiteList(GetDownloadAlgorithms(), name, index);
}

bool AllowableHashAlgorithms::IsSignatureAlgorithm(const UStringRef<UTF8>& name) const {
    unsigned long index = 0;
    return IsInWhiteList(GetSignatureAlgorithms(), name, index);
}

bool AllowableHashAlgorithms::IsDownloadAlgorithm(const OpenSSLHashValue& value) const {
    const AutoUString<UTF8> name = value.GetAlgorithmName();
    return IsDownloadAlgorithm(name.Ref());
}

bool AllowableHashAlgorithms::IsSignatureAlgorithm(const OpenSSLHashValue& value) const {
    const AutoUString<UTF8> name = value.GetAlgorithmName();
    return IsSignatureAlgorithm(name.Ref());
}

const OpenSSLHashValue*
AllowableHashAlgorithms::ChooseBestHash(const HashAlgorithms& list,
                                        const std::vector<OpenSSLHashValue>& values) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!IsValidHashAlgorithm(list[i])) continue;
        for (const OpenSSLHashValue& value : values) {
            const AutoUString<UTF8> name = value.GetAlgorithmName();
            if (EqualIgnoringCase<UTF8>(list[i], name.Ref())) return &value;
        }
    }
    return nullptr;
}

bool AllowableHashAlgorithms::IsInWhiteList(const HashAlgorithms& list,
                                            const UStringRef<UTF8>& name, unsigned long& index) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (EqualIgnoringCase<UTF8>(list[i], name)) {
            index = static_cast<unsigned long>(i);
            return true;
        }
    }
    return false;
}

bool AllowableHashAlgorithms::IsValidHashAlgorithm(const UStringRef<UTF8>& name) {
    const std::string text = EncodingCast<std::string>(name);
    return Crypto().EVP_get_digestbyname(text.c_str()) != nullptr && IsValidHashAlgorithmName(name);
}

namespace {

AutoUString<UTF8> Sha1() {
    return MakeUString(Text("sha1"));
}

bool IsAsciiBlank(UTF8::Unit unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n' || unit == '\v' ||
           unit == '\f';
}

// The text before the first ':' (all of it without one), trimmed of ASCII white space.
UStringRef<UTF8> NamePiece(const UStringRef<UTF8>& text) {
    const UTF8::Unit* begin = text.begin();
    const UTF8::Unit* end = std::find(text.begin(), text.end(), UTF8::Unit(':'));
    while (begin < end && IsAsciiBlank(*begin))
        ++begin;
    while (end > begin && IsAsciiBlank(end[-1]))
        --end;
    return UStringRef<UTF8>(begin, end);
}

} // namespace

AutoUString<UTF8>
AllowableHashAlgorithms::StrongestHashAlgorithmFromList(const HashAlgorithms& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (IsValidHashAlgorithm(list[i])) return MakeUString(list[i]);
    return Sha1();
}

AutoUString<UTF8>
AllowableHashAlgorithms::WeakestHashAlgorithmFromList(const HashAlgorithms& list) {
    for (std::size_t i = list.size(); i > 0; --i)
        if (IsValidHashAlgorithm(list[i - 1])) return MakeUString(list[i - 1]);
    return Sha1();
}

bool AllowableHashAlgorithms::UseThisHash(const HashAlgorithms& list,
                                          const UStringRef<UTF8>& hashText, bool preferStronger,
                                          unsigned long& best) {
    const UStringRef<UTF8> name = NamePiece(hashText);
    if (name.IsEmpty()) return false;
    unsigned long position = 0;
    if (!IsInWhiteList(list, name, position)) return false;
    if (preferStronger ? position >= best : position < best) return false;
    if (!IsValidHashAlgorithm(name)) return false;
    best = position;
    return true;
}
