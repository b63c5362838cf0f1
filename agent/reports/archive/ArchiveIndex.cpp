// Writing the archive index.
#include "agent/reports/archive/ArchiveIndex.h"

#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/reports/archive/ArchiveNames.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLPathRewriting.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/timetext/TimeToText.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view boundary = "===";

void Send(DataReceiver& out, std::string_view text) {
    out.Receive(ConstData(text));
}

void Line(DataReceiver& out, std::string_view label, std::string_view value) {
    Send(out, label);
    Send(out, value);
    Send(out, "\r\n");
}

std::string TimeText(Instant time) {
    const auto text = TimeToText(time, TimeZone());
    return std::string(text.CString(), text.Length());
}

// The URL percent-encoded in the exchange encoding; empty when the encoding cannot carry it (the
// "UTF8URL: " line names the file then), so that one file's name cannot stop every archive.
std::string ExchangeURL(const URL& url, const IANANamedTextEncoding& exchange) {
    try {
        return UTF8ToStd(PercentEncodeURLWithEncoding(url, exchange).UText());
    } catch (const ICUResult&) {
        return {};
    }
}

void Boundary(DataReceiver& out) {
    Send(out, "--");
    Send(out, boundary);
}

} // namespace

void WriteIndexHead(DataReceiver& out, const ArchiveIndexHead& head) {
    Line(out, "MIME-Version: ", "1.0");
    Line(out,
         "Content-Type: multipart/x-directory2; boundary=", "\"" + std::string(boundary) + "\"");
    Line(out, "Unique-ID: ", std::to_string(head.computerId));
    Line(out, "Archive-Size: ", std::to_string(head.archiveSize));
    if (head.overSize) Line(out, "MaxArchiveSize: ", "Exceeded");
    Line(out, "SendAll: ", std::to_string(head.sendAll));
    Line(out, "Date: ", TimeText(head.date));
    for (const SettingItem& set : head.fileSets) {
        if (ConditionFileSetName(set.name.Ref()).IsEmpty()) continue;
        std::string name;
        std::string value;
        if (!ClientUTF8ToZqv(set.name.Ref(), name, nullptr) ||
            !ClientUTF8ToZqv(set.value.Ref(), value, nullptr)) {
            continue;
        }
        Line(out, "FileSet-" + name + ": ", value);
    }
    Send(out, "\r\n");
    Boundary(out);
}

void OutputEntry(DataReceiver& out, const STDFileItem& item,
                 const IANANamedTextEncoding& exchange) {
    Send(out, "\r\n\r\n");
    Line(out, "URL: ", ExchangeURL(item.GetURL(), exchange));
    Line(out, "UTF8URL: ", UTF8ToStd(PercentEncodeURL(item.GetURL()).UText()));
    std::string name;
    if (!ClientUTF8ToZqv(item.Name().NameURef(), name, nullptr)) name.clear();
    Line(out, "NAME: ", name);
    Line(out, "UTF8NAME: ", UTF8ToStd(PercentEncodeUTF8(item.Name().NameURef()).Ref()));
    Line(out, "SIZE: ", std::to_string(item.Size()));
    Line(out, "TYPE: ", "FILE");
    for (const OpenSSLHashValue& hash : item.Hashes()) {
        if (hash.IsEmpty()) continue;
        std::int32_t algorithm = 0;
        try {
            algorithm = hash.GetAlgorithm();
        } catch (const OpenSSLNoAlgorithm&) {
            continue;
        }
        if (algorithm == nidSHA1) {
            Line(out, "HASH: ", hash.AsHexString());
        } else {
            Line(out,
                 "HASHINFO: ", UTF8ToStd(hash.GetAlgorithmName().Ref()) + "," + hash.AsHexString());
        }
    }
    Line(out, "MODIFIED: ", TimeText(item.Modified()));
    Send(out, "\r\n");
    Boundary(out);
}

void WriteIndexClosing(DataReceiver& out) {
    Send(out, "--\r\n");
}
