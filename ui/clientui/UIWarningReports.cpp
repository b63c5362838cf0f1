// The texts of the Xt warning reports, made in the local encoding and sent as UTF-8.
#include "ui/clientui/UIWarningReports.h"

#include "foundation/text/transcoding/LocalString.h"

namespace {

bool HasClass(const char* warningClass) {
    return warningClass != nullptr && *warningClass != '\0';
}

ClientUIErrorMessage FontReport(const std::string& localText) {
    const AutoUString<UTF8> text = Convert<AutoUString<UTF8>>(localText);
    return ClientUIErrorMessage(1, text.Ref());
}

} // namespace

ClientUIErrorMessage MissingCharSetWarning(const char* name, const char* warningClass,
                                           const std::vector<std::string>& missingCharSets) {
    std::string text = name != nullptr ? name : "";
    if (HasClass(warningClass)) {
        text += std::string(" (") + warningClass + ") ( missing charsets:";
        for (const std::string& set : missingCharSets)
            text += " " + set;
        text += " )";
    }
    return FontReport(text);
}

ClientUIErrorMessage NoFontError(const char* name, const char* warningClass) {
    std::string text = name != nullptr ? name : "";
    if (HasClass(warningClass)) text += std::string(" (") + warningClass + ")";
    return FontReport(text);
}
