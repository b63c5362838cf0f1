// The report writer's services over the agent: the computer's id and name, the report character
// set and its conversions, and the crypto layer's envelope writers.
#include "agent/client/reports/AgentReportFileServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/reports/ReportFileServices.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "foundation/io/platformhelpers/ComputerName.h"

namespace {

class AgentReportFileServices final : public ReportFileServices {
public:
    std::uint64_t ComputerId() override { return OptionsManager::The().ComputerId(); }
    std::string ComputerName() override {
        return EncodingCast<std::string>(::ComputerName().Ref());
    }
    std::string ReportSetName() override { return ClientTranscode().GetReportSetName(); }
    bool RequiredForReportAndUTF8() override {
        return ClientTranscode().RequiredForReportAndUTF8();
    }
    CharacterSetResult UTF8ToReport(const UStringRef<UTF8>& text,
                                    AutoUString<IANANamedTextEncoding>& out) override {
        return ClientTranscode().UTF8ToReport(text, out);
    }
    void LogError(const CharacterSetResult& result) override { ClientTranscode().LogError(result); }
    std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() override {
        return std::make_unique<SignedDataWriter>();
    }
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
        return std::make_unique<EncryptedFileWriter>();
    }
};

} // namespace

void InstallReportFileServices() {
    static AgentReportFileServices services;
    SetReportFileServices(&services);
}
