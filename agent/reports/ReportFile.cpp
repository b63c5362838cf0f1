// The report document's writer: its writer stack, file header, section headers and bodies.
#include "agent/reports/ReportFile.h"

#include "agent/reports/ReportFileServices.h"
#include "agent/reports/ReportFormat.h"
#include "files/storage/ClientFileRetryLog.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/FileRetry.h"
#include "foundation/io/fileio/UnixFileReader.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/text/timetext/TimeToText.h"
#include "foundation/text/versions/ManyVersionText.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t epochBlockSize = 64;
constexpr std::size_t addFileBlockSize = 1024;

// Reads what one read gives into `block`; the bytes read.
std::size_t ReadReportBlock(UnixPlatform::FileReader& reader, std::uint8_t* block,
                            std::size_t size) {
    Buffer buffer(Data(block, size));
    reader >> buffer;
    return static_cast<std::size_t>(buffer.Cursor() - block);
}

} // namespace

ReportFile::ReportFile(const UStringRef<UTF8>& workName, const FileLocation& epoch,
                       std::uint32_t rangeStart, std::uint32_t rangeEnd, Instant date,
                       bool version14)
    : workFile_(StoragePath::GetDataLocation().Child(workName)), epoch_(&epoch),
      rangeStart_(rangeStart), rangeEnd_(rangeEnd), date_(date), version14_(version14) {}

ReportFile::ReportFile(const FileLocation& epoch, std::uint32_t rangeStart, std::uint32_t rangeEnd,
                       Instant date, bool version14, const ReportCredentials& credentials,
                       DataReceiver* copy)
    : ReportFile(cRESERVED_FILENAME_REPORT, epoch, rangeStart, rangeEnd, date, version14) {
    BuildStack(credentials, copy);
}

ReportFile::ReportFile(bool fast, const FileLocation& epoch, Instant date, bool version14,
                       const ReportCredentials& credentials, DataReceiver* copy)
    : ReportFile(fast ? cRESERVED_FAST_EVAL_FILENAME_REPORT : cRESERVED_FILENAME_REPORT, epoch, 0,
                 0, date, version14) {
    BuildStack(credentials, copy);
}

ReportFile::ReportFile(const FileLocation& epoch, std::uint32_t rangeStart, std::uint32_t rangeEnd,
                       Instant date)
    : ReportFile(cRESERVED_FILENAME_REPORT, epoch, rangeStart, rangeEnd, date, true) {
    top_ = &bufferer_(sink_);
    CreateReportFile();
}

ReportFile::~ReportFile() {
    try {
        if (path_.IsOpen()) path_.Close();
    } catch (...) {
        // The file is deleted below whatever its close said.
    }
    try {
        ForceNonexistenceWithRetry(workFile_, ClientFileRetryLog::The());
    } catch (...) {
        // A work file that cannot be deleted is replaced by the next report.
    }
}

// From the bottom up: file sink, then encrypter and compressor, then signer, then the tee with
// the copy, then the bufferer on top.
void ReportFile::BuildStack(const ReportCredentials& credentials, DataReceiver* copy) {
    DataReceiver* chain = &sink_;
    if (credentials.encryptionCertificate != nullptr) {
        encryptor_ = ReportServices().MakeEncryptedFileWriter();
        if (!encryptor_) throw NoReportEnvelopeWriter();
        DataReceiver& encrypted =
            (*encryptor_)(*chain, credentials.encryptionCertificate, Crypto().EVP_aes_256_cbc());
        chain = &compressor_(encrypted);
    }
    if (credentials.signingCertificate != nullptr && credentials.signingKey != nullptr) {
        signer_ = ReportServices().MakeSignedDataWriter();
        if (!signer_) throw NoReportEnvelopeWriter();
        chain = &(*signer_)(*chain, credentials.signingCertificate, credentials.signingKey,
                            StdToUTF8Ref(credentials.digestName), nullptr);
    }
    tee_(*chain, copy != nullptr ? *copy : static_cast<DataReceiver&>(DataReceiver::Ignore()));
    top_ = &bufferer_(tee_);
}

void ReportFile::CreateReportFile() {
    path_.OpenNewOrAsNew(workFile_);
    sink_(path_, 0);
    top_->Start();
    changed_ = true;
}

void ReportFile::EnsureFileHeader() {
    if (!path_.IsOpen()) AddFileHeader();
}

void ReportFile::AddFileHeader() {
    if (!path_.IsOpen()) CreateReportFile();
    WriteFileHeader(false, ReportServices().ComputerId());
}

void ReportFile::AddFastQuestionFileHeader(std::uint64_t computerId) {
    if (!path_.IsOpen()) CreateReportFile();
    WriteFileHeader(true, computerId);
}

void ReportFile::WriteFileHeader(bool fast, std::uint64_t computerId) {
    const bool fourteen = fast || version14_;
    WriteHeaderLine("ResultsMessageVersion",
                    fourteen ? cRESULTSMESSAGEVERSION : cRESULTSMESSAGEVERSION13);
    WriteHeaderLine("ComputerID", computerId);
    WriteHeaderLine("ComputerName", ComputerNameForReport());
    if (!fast) WriteHeaderLine("ActionSiteEpoch", EpochValue());
    const auto date = TimeToText(date_, TimeZone::Local());
    WriteHeaderLine("Date", std::string_view(date.CString(), ConstData(date).Size()));
    WriteHeaderLine("ReportSequenceRangeStart", rangeStart_);
    WriteHeaderLine("ReportSequenceRangeEnd", rangeEnd_);
    WriteHeaderLine("ReportEncoding", ReportServices().ReportSetName());
    Write(cEOL);
}

std::string ReportFile::ComputerNameForReport() const {
    ReportFileServices& services = ReportServices();
    std::string name = services.ComputerName();
    if (!services.RequiredForReportAndUTF8()) return name;
    AutoUString<IANANamedTextEncoding> converted;
    CharacterSetResult result =
        services.UTF8ToReport(EncodingCast<UStringRef<UTF8>>(name), converted);
    if (result.IsFailure()) {
        result.SetName("transcoding UTF8ToReport in ReportFile::AddFileHeader");
        services.LogError(result);
        return PercentEncode(ConstData(std::string_view(name)), Ascii::Alphanumeric());
    }
    return std::string(reinterpret_cast<const char*>(converted.begin()), converted.SizeInUnits());
}

// The bytes before the first CR or LF of the epoch file's first 64 bytes.
std::string ReportFile::EpochValue() const {
    UnixPlatform::FileReadingPath epoch(*epoch_, false);
    UnixPlatform::FileReader reader;
    reader.Start(epoch, 0);
    std::array<std::uint8_t, epochBlockSize> block{};
    const std::size_t size = ReadReportBlock(reader, block.data(), block.size());
    std::size_t end = 0;
    while (end < size && block[end] != '\r' && block[end] != '\n')
        ++end;
    return std::string(reinterpret_cast<const char*>(block.data()), end);
}

void ReportFile::WriteSiteLines(const ReportSiteHeader& site) {
    Write(cBOUNDARY_STRING);
    Write(cEOL);
    WriteHeaderLine("SiteName", site.name);
    WriteHeaderLine("SiteVersion", site.version);
    const ConstManyVersionRef many = WithoutTrailingZeroes(site.manyVersion);
    if (many.size() != 0) {
        // The report joins the parts with dots where the version's own text uses commas.
        const auto text = ManyVersionToText(many);
        std::string dotted(text.CString(), ConstData(text).Size());
        std::replace(dotted.begin(), dotted.end(), ',', '.');
        WriteHeaderLine("ManySiteVersion", dotted);
    }
    WriteHeaderLine("SiteURL", site.locatorDecoded);
}

void ReportFile::AddSiteHeader(const ReportSiteHeader& site) {
    EnsureFileHeader();
    WriteSiteLines(site);
    WriteHeaderLine("SiteType", "Dravin");
    Write(cEOL);
}

void ReportFile::AddQuestionResultsHeader(const ReportSiteHeader& site, bool actionResults) {
    EnsureFileHeader();
    WriteSiteLines(site);
    WriteHeaderLine("SiteType", "Questions");
    WriteHeaderLine("SiteSubType", actionResults ? "ActionResults" : "RetrievedProperties");
    Write(cEOL);
}

void ReportFile::AddActivatedAnalysisResultsHeader(const ReportSiteHeader& site,
                                                   std::uint64_t analysisId) {
    EnsureFileHeader();
    WriteSiteLines(site);
    WriteHeaderLine("SiteType", "Questions");
    if (analysisId != 0)
        WriteHeaderLine("DravinContext", analysisId);
    else
        WriteHeaderLine("SiteSubType", "RetrievedProperties");
    Write(cEOL);
}

void ReportFile::AddFastQuestionsHeader(std::uint64_t queryId, std::uint64_t computerId) {
    if (!path_.IsOpen()) AddFastQuestionFileHeader(computerId);
    Write(cBOUNDARY_STRING);
    Write(cEOL);
    WriteHeaderLine("SiteName", "Query");
    WriteHeaderLine("SiteVersion", "1");
    WriteHeaderLine("SiteType", "Questions");
    WriteHeaderLine("DravinContext", queryId);
    Write(cEOL);
}

void ReportFile::AddDravinStateDiff(std::uint64_t id, bool relevant) {
    WriteStateLine(relevant ? cBECAMERELEVANT_CHAR : cBECAMEIRRELEVANT_CHAR, id);
}

void ReportFile::AddDravinStateAbsolute(std::uint64_t id, bool relevant) {
    WriteStateLine(relevant ? cISRELEVANT_CHAR : cISIRRELEVANT_CHAR, id);
}

void ReportFile::AddDravinStateDiff(const MessageLocation& location) {
    AddDravinStateDiff(location.DravinID(), location.HasFlag(MessageFlag::relevant));
}

void ReportFile::AddDravinStateAbsolute(const MessageLocation& location) {
    AddDravinStateAbsolute(location.DravinID(), location.HasFlag(MessageFlag::relevant));
}

void ReportFile::AddFastQuestionAnswer(std::uint64_t number, std::string_view kind,
                                       ConstData value) {
    Write(std::to_string(number));
    Write(kind);
    Write(cTAG_SEPARATOR);
    Write(value);
    Write(cEOL);
}

void ReportFile::AddFile(const FileLocation& location) {
    UnixPlatform::FileReadingPath file(location, false);
    UnixPlatform::FileReader reader;
    reader.Start(file, 0);
    std::array<std::uint8_t, addFileBlockSize> block{};
    std::size_t size = ReadReportBlock(reader, block.data(), block.size());
    if (size != 0 && block[0] == 0) throw BadReportComponent();
    EnsureFileHeader();
    while (size != 0) {
        Write(ConstData(block.data(), size));
        size = ReadReportBlock(reader, block.data(), block.size());
    }
}

void ReportFile::ReportEnd() {
    if (!path_.IsOpen()) return;
    Write(cBOUNDARY_STRING);
    Write(cEOL);
    EndStack();
}

void ReportFile::ReportClose() {
    if (!path_.IsOpen()) return;
    EndStack();
}

void ReportFile::EndStack() {
    top_->ReceiveEnd();
    path_.Close();
}

void ReportFile::WriteHeaderLine(std::string_view name, std::string_view value) {
    Write(name);
    Write(cTAG_SEPARATOR);
    Write(value);
    Write(cEOL);
}

void ReportFile::WriteHeaderLine(std::string_view name, std::uint64_t value) {
    WriteHeaderLine(name, std::string_view(std::to_string(value)));
}

void ReportFile::WriteStateLine(std::string_view state, std::uint64_t id) {
    Write(state);
    Write(std::to_string(id));
    Write(cEOL);
}

void ReportFile::Write(std::string_view text) {
    top_->Receive(ConstData(text));
}

void ReportFile::Write(ConstData bytes) {
    top_->Receive(bytes);
}
