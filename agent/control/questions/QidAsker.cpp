// QidAsker: evaluating one question and writing its answer lines.
#include "agent/control/questions/QidAsker.h"

#include "agent/eval/questions/OutputEncoded.h"
#include "agent/settings/configfiles/ClientObfSettingMapping.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/text/textops/CharPositions.h"
#include "relevance/engine/registry/InspectorString.h"

#include <algorithm>
#include <string>

namespace {

std::string QidText(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

UStringRef<UTF8> QidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

// One part of a setting, percent-encoded keeping the URL-unreserved bytes, in the report
// character set; a part the set cannot hold is named as such.
std::string EncodeSettingPart(std::string_view part, const ClientTranscode& transcode) {
    if (!transcode.RequiredForReportAndUTF8())
        return QidText(PercentEncodeUTF8(QidUTF8(part)).Ref());
    const std::string setName = transcode.GetReportSetName();
    try {
        return QidText(PercentEncodeToUTF8WithEncoding(QidUTF8(part),
                                                       IANANamedTextEncoding(setName),
                                                       URLEncoder::Unreserved(), CharacterSet::Stop)
                           .Ref());
    } catch (const DebuggableException&) {
        return "<unrepresentable in codepage " + setName + ">";
    }
}

// "name=value" of a setting value with both parts encoded; empty without "=".
std::string SettingText(std::string_view value, const ClientTranscode& transcode) {
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) return {};
    const std::string_view name = value.substr(0, equals);
    std::string_view setting = value.substr(equals + 1);
    if (ClientObfSettingMapping::The().DoesRequireObfuscation(QidUTF8(name))) setting = {};
    return EncodeSettingPart(name, transcode) + "=" + EncodeSettingPart(setting, transcode);
}

} // namespace

QidAsker::QidAsker(LineReceiver& output, InspectorContext* context, unsigned long maximumLength,
                   bool typeLines)
    : relevance(context, false), output(output), maximumLength(maximumLength),
      typeLines(typeLines) {
    relevance.Reset();
}

void QidAsker::SetId(ConstData newId) {
    idLength = std::min<std::size_t>(newId.Size(), maximumIdLength);
    std::copy_n(newId.begin(), idLength, id.begin());
}

void QidAsker::Reset() {
    failed = false;
    timed = false;
    relevance.Reset();
}

void QidAsker::Start(std::uint64_t) {
    Reset();
    try {
        relevance.Start();
    } catch (...) {
        messages.HandleParsingException();
    }
}

void QidAsker::Receive(ConstData text) {
    try {
        relevance.Receive(text);
    } catch (...) {
        messages.HandleParsingException();
    }
}

void QidAsker::Write(std::string_view text) {
    output.Receive(ConstData(text));
}

void QidAsker::WriteId(bool plural) {
    output.Receive(ConstData(id.data(), idLength));
    if (plural) Write(cMULTIPLERESULTSPOSTFIX);
}

void QidAsker::LineBreak() {
    output.ReceiveLineBreak({0, 0});
}

void QidAsker::WriteErrorLine(bool plural, bool encoded) {
    WriteId(plural);
    Write(cERRORPOSTFIX);
    Write(cTAG_SEPARATOR);
    if (encoded)
        OutputEncoded(messages.Message(), output, ClientTranscode().RequiredForReportAndUTF8());
    else
        output.Receive(messages.Message());
    LineBreak();
}

void QidAsker::ReceiveEnd(std::uint64_t) {
    try {
        relevance.ReceiveEnd();
    } catch (...) {
        failed = true;
        messages.HandleParsingException();
    }
    if (!relevance.IsValid()) {
        failed = true;
        WriteErrorLine(false, false);
        return;
    }
    bool plural = false;
    try {
        relevance.CloseExpression();
        if (relevance.IsStarted()) plural = relevance.Evaluator().Plural();
    } catch (...) {
        failed = true;
        messages.HandleParsingException();
    }
    if (!failed && relevance.IsStarted()) {
        try {
            relevance.Evaluator().Coerce("string", "string");
        } catch (...) {
            failed = true;
            messages.HandleCoercionException();
        }
    }
    if (plural) {
        WriteId(true);
        Write(cTAG_SEPARATOR);
        LineBreak();
    }
    if (failed) {
        WriteErrorLine(plural, false);
        return;
    }
    if (!relevance.IsStarted()) return;
    const ConstData type = relevance.Evaluator().PrecoercionTypeName();
    const std::string_view typeName(reinterpret_cast<const char*>(type.begin()), type.Size());
    if (typeLines) {
        WriteId(false);
        Write(cINSPECTORTYPEPOSTFIX);
        Write(cTAG_SEPARATOR);
        Write(typeName);
        LineBreak();
        timed = typeName.starts_with("timed(");
    }
    bool wroteValue = false;
    try {
        WriteValues(plural, typeName == "setting", wroteValue);
    } catch (...) {
        failed = true;
        messages.HandleEvaluationException();
        WriteErrorLine(plural, true);
        return;
    }
    if (!wroteValue && !plural) {
        WriteId(false);
        Write(cERRORPOSTFIX);
        Write(cTAG_SEPARATOR);
        Write(cNoneIndicator);
        LineBreak();
    }
}

void QidAsker::WriteValues(bool plural, bool setting, bool& wroteValue) {
    RawInspectorEvaluator& evaluator = relevance.Evaluator();
    for (const void* value = evaluator.FirstValue(); value != nullptr;
         value = evaluator.NextValue()) {
        WriteValue(static_cast<const inspector_string*>(value)->Bytes(), plural, setting);
        wroteValue = true;
    }
}

void QidAsker::WriteValue(ConstData utf8Value, bool plural, bool setting) {
    const ClientTranscode transcode;
    const bool toReport = transcode.RequiredForReportAndUTF8();
    const UStringRef<UTF8> value(utf8Value.begin(), utf8Value.end());
    std::string text;
    std::size_t length = 0;
    if (setting) {
        text = SettingText(QidText(value), transcode);
        length = text.size();
    } else if (toReport) {
        length = CharLength(value);
        if (length <= maximumLength) {
            AutoUString<IANANamedTextEncoding> converted;
            CharacterSetResult result = transcode.UTF8ToReport(value, converted);
            if (result.IsFailure()) {
                // The transcoder has logged and counted it already.
                result.SetContext("transcoding UTF8ToReport in QidAsker::ReceiveEnd");
                throw result;
            }
            const UStringRef<IANANamedTextEncoding> bytes = converted.Ref();
            text.assign(reinterpret_cast<const char*>(bytes.begin()), bytes.SizeInUnits());
        }
    } else {
        length = CharLength(value);
        text = QidText(value);
    }
    WriteId(plural);
    if (length > maximumLength) {
        Write(cERRORPOSTFIX);
        Write(cTAG_SEPARATOR);
        Write(cTOOBIGIndicator);
    } else {
        Write(cTAG_SEPARATOR);
        OutputEncoded(ConstData(text), output, toReport);
    }
    LineBreak();
}
