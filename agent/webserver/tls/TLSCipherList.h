// TLSCipherList: the process-wide OpenSSL cipher-list text (gTLSCipherList), replaced from the
// deployment masthead each time the agent reads it, and the built-in cipher lists. The default
// list is the server's; the broader one also admits RSA key exchange and SHA-1 MAC suites and is
// used by the agent's outgoing HTTPS connections.
#pragma once

#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/threads/ReaderWriterLock.h"

class TLSCipherList {
public:
    static constexpr char cDefaultCiphersCString[] =
        "HIGH:!ADH:!AECDH:!kDH:!kECDH:!kRSA:!PSK:!SRP:!SHA1";
    // The TLS library's seam holds this list for the agent's outgoing connections.
    static constexpr const auto& cBroaderCiphersCString = TlsLibrary::cBroaderCiphers;
    static const UStringRef<Local8Bit> cDefaultCipherList;
    static const UStringRef<Local8Bit> cDefaultCiphersRef;
    // Published for configuration tools; nothing here consults these two.
    static const UStringRef<UTF8> cDefaultCiphersWithRSA;
    // One or more colon-separated tokens of ! + _ . @ - letters and digits, anchored at both ends.
    static const UStringRef<UTF8> cRegExMatchPattern;

    static TLSCipherList gTLSCipherList;

    // Holds the default list.
    TLSCipherList();
    TLSCipherList(const TLSCipherList&) = delete;
    TLSCipherList& operator=(const TLSCipherList&) = delete;

    // Replaces the text with `text` converted to the local encoding, or with the default list when
    // `text` is empty. The text is not checked. A text the local encoding cannot carry throws the
    // conversion error and leaves the list unchanged.
    void SetCipherList(const UStringRef<UTF8> text);
    // A copy of the current text in UTF-8.
    AutoUString<UTF8> GetCipherList() const;

private:
    CopiedUString<Local8Bit> cipherText;
    mutable ReaderWriterLock lock;
};
