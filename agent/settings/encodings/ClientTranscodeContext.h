// ClientTranscodeContext: the inspectors' transcoding interface over ClientTranscode.
#pragma once

#include "agent/settings/encodings/ClientTranscode.h"
#include "relevance/engine/contexts/InspectorTranscodeContext.h"

class ClientTranscodeContext : public virtual InspectorTranscodeContext {
public:
    bool RequiredForZqvAndUTF8() const override {
        return ClientTranscode().RequiredForZqvAndUTF8();
    }
    CharacterSetResult ZqvToUTF8(const UStringRef<IANANamedTextEncoding>& text,
                                 AutoUString<UTF8>& out) const override {
        return ClientTranscode().ZqvToUTF8(text, out);
    }
    CharacterSetResult UTF8ToZqv(const UStringRef<UTF8>& text,
                                 AutoUString<IANANamedTextEncoding>& out) const override {
        return ClientTranscode().UTF8ToZqv(text, out);
    }
    bool RequiredForLocalAndUTF8() const override {
        return ClientTranscode().RequiredForLocalAndUTF8();
    }
    CharacterSetResult LocalToUTF8(const UStringRef<Local8Bit>& text,
                                   AutoUString<UTF8>& out) const override {
        return ClientTranscode().LocalToUTF8(text, out);
    }
    CharacterSetResult UTF8ToLocal(const UStringRef<UTF8>& text,
                                   AutoUString<Local8Bit>& out) const override {
        return ClientTranscode().UTF8ToLocal(text, out);
    }
    void LogError(const CharacterSetResult& result) const override {
        ClientTranscode().LogError(result);
    }
};
