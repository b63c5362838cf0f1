// Joining string values. A value is tested against the target character set by converting it
// with the converter that stops at the first character the set lacks; the converted text is
// discarded and the UTF-8 text is what is joined.
#include "relevance/types/strings/StringConcatenation.h"

#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/errors/ExceptionCopier.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

DelimiterUnrepresentable::~DelimiterUnrepresentable() = default;

namespace {

const ExceptionCopierRegistration<DelimiterUnrepresentable> copier;

// Whether the running action, if any, wants its text in the local character set. Being outside
// an action is no failure; any other failure of the query passes through.
bool ActionWantsLocalEncoding() {
    try {
        InspectorActionData data;
        return Get_Inspector_Action_Context().GetCurrentActionData(data) && data.localEncoding != 0;
    } catch (const NoInspectorContext&) {
        return false;
    } catch (const InspectorActionContextError&) {
        return false;
    }
}

} // namespace

void string_concatenation::Initialize(const IANANamedTextEncoding& encoding) {
    text = AutoUString<UTF8>();
    started = false;
    targetIsUTF8 = encoding == GetUTF8Encoding();
    target = encoding;
}

void string_concatenation::InitializeLocal() {
    Initialize(GetLocalEncoding());
}

void string_concatenation::InitializeZQV() {
    Initialize(GetZQVNamedTextEncoding());
}

void string_concatenation::InitializeWithOverride() {
    Initialize(ActionWantsLocalEncoding() ? GetLocalEncoding() : GetUTF8Encoding());
}

bool string_concatenation::Representable(const inspector_string& value) const {
    if (targetIsUTF8) return true;
    try {
        static_cast<void>(
            Transcoder<IANANamedTextEncoding, UTF8>(target)(value.Text(), CharacterSet::Stop));
        return true;
    } catch (const CharacterSetResult&) {
        return false;
    }
}

void string_concatenation::Concatenate(Of, const inspector_string& value) {
    if (Representable(value)) text += value.Text();
}

void string_concatenation::ConcatenateWithDelimiter(const inspector_string& delimiter, Of,
                                                    const inspector_string& value) {
    if (started) {
        if (!Representable(value)) return;
        text += delimiter.Text();
        text += value.Text();
        return;
    }
    if (!Representable(delimiter)) throw DelimiterUnrepresentable();
    // The first value is kept whatever the target: a conversion that substitutes the characters
    // the set lacks cannot reject it, so none is run.
    started = true;
    text += value.Text();
}

inspector_string string_concatenation::FirstFinal() {
    // The one result takes the joined text over: a large concatenation is never held twice.
    return InspectorStringOver(std::move(text));
}

inspector_string string_concatenation::NextFinal() {
    throw NoSuchObject();
}
