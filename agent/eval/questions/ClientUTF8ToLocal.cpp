// ClientUTF8ToLocal: UTF-8 to the local character set, failing on what cannot be converted.
#include "agent/eval/questions/ClientUTF8ToLocal.h"

#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <exception>

bool ClientUTF8ToLocal(UStringRef<UTF8> text, std::string& out, const char*) {
    try {
        const AutoUString<IANANamedTextEncoding> local =
            Transcoder<IANANamedTextEncoding, UTF8>(GetLocalEncoding())(text, CharacterSet::Stop);
        out.assign(reinterpret_cast<const char*>(local.begin()), local.SizeInUnits());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
