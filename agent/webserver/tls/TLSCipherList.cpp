// TLSCipherList: the built-in lists and the locked replacement and copy of the process-wide text.
#include "agent/webserver/tls/TLSCipherList.h"

#include "foundation/text/transcoding/Transcoder.h"

#include <string>

namespace {

// The view excludes the terminating zero and owns nothing, so the text must outlive it, as the
// static arrays here do.
constexpr UStringRef<Local8Bit> LocalView(const char* text) {
    return UStringRef<Local8Bit>(text, text + std::char_traits<char>::length(text));
}

} // namespace

const UStringRef<Local8Bit> TLSCipherList::cDefaultCipherList =
    LocalView(TLSCipherList::cDefaultCiphersCString);
const UStringRef<Local8Bit> TLSCipherList::cDefaultCiphersRef =
    LocalView(TLSCipherList::cDefaultCiphersCString);
const UStringRef<UTF8> TLSCipherList::cDefaultCiphersWithRSA = U8("HIGH+aRSA");
const UStringRef<UTF8> TLSCipherList::cRegExMatchPattern =
    U8("^[-!+_A-Za-z0-9.@]+(:[-!+_A-Za-z0-9.@]+)*$");

TLSCipherList TLSCipherList::gTLSCipherList;

// Reads the constant array and not one of the views above, so constructing a list does not depend
// on those having been initialised.
TLSCipherList::TLSCipherList() : cipherText(LocalView(cDefaultCiphersCString)) {}

void TLSCipherList::SetCipherList(const UStringRef<UTF8> text) {
    // Conversion and copying come before the lock: a failed conversion leaves the old text in
    // place, and readers wait only for the move.
    CopiedUString<Local8Bit> replacement(text.IsEmpty() ? LocalView(cDefaultCiphersCString)
                                                        : Transcode<Local8Bit, UTF8>(text).Ref());
    WriteLockAquisition hold(lock);
    cipherText = std::move(replacement);
    hold.Release();
}

AutoUString<UTF8> TLSCipherList::GetCipherList() const {
    // The copy is taken under the lock and converted after its release, so a slow or failing
    // conversion never holds up a writer.
    ReadLockAquisition hold(lock);
    CopiedUString<Local8Bit> copy(cipherText);
    hold.Release();
    return Transcode<UTF8, Local8Bit>(copy);
}
