// The compliance interface's main-thread side: taking over requests, the preparation a request's
// flags ask for, the bounded evaluation of a compliance document and the error codes reported to
// the polling thread.
#include "agent/ui/compliance/ClientAPIManager.h"

#include "agent/ui/compliance/ClientAPIThread.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLTreeParser.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <algorithm>
#include <chrono>

namespace {

// The failures that end a request, each with the code the requester is told.
class ClientComplianceDocReadFailure : public DebuggableException {};
class ClientComplianceDocBadDocumentType : public DebuggableException {};
class ClientComplianceDocNoSuchSite : public DebuggableException {};
class ClientComplianceChangingConditions : public DebuggableException {};
// The document does not exist, or its name is not one element of a path.
class ClientComplianceDocNotFound : public DebuggableException {};

constexpr std::uint32_t flagGather = 1;
constexpr std::uint32_t flagEvaluate = 2;
constexpr std::uint32_t flagSlow = 4;
constexpr std::uint32_t flagAction = 8;

// A compliance document is a site's file; this bounds what one request holds in memory.
constexpr std::size_t cMaximumDocumentBytes = std::size_t(64) << 20;

ClientAPIManager*& InstalledClientAPIManager() {
    static ClientAPIManager* manager = nullptr;
    return manager;
}

class Stopwatch {
public:
    TimeInterval Elapsed() const {
        const auto spent = std::chrono::steady_clock::now() - start_;
        return TimeInterval(std::chrono::duration_cast<std::chrono::microseconds>(spent).count());
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The text of the last child named `name`; empty when there is none.
std::string ChildText(const XMLElement& element, const char* name) {
    std::string text;
    for (const XMLElement& child : element.Children())
        if (UTF8ToStd(child.GetName()) == name) text = UTF8ToStd(child.GetValue());
    return text;
}

// The root of a complete document, or null.
std::unique_ptr<XMLElement> ParseDocument(const std::string& text) {
    class Counting : public XMLTreeParser {
    public:
        void StartElement(const UStringRef<UTF8>& name,
                          const XMLAttributeMap& attributes) override {
            XMLTreeParser::StartElement(name, attributes);
            ++open;
        }
        void EndElement() override {
            XMLTreeParser::EndElement();
            if (open > 0) --open;
        }
        std::size_t open = 0;
    } tree;
    SimpleXML::SAXParser parser(tree);
    parser.Parse(StdToUTF8Ref(text));
    if (tree.open != 0 || !tree.HasRoot()) return nullptr;
    return tree.TakeRoot();
}

} // namespace

ClientAPIManager::ClientAPIManager() = default;

ClientAPIManager::~ClientAPIManager() = default;

ClientAPIManager& ClientAPIManager::The() {
    static ClientAPIManager own;
    ClientAPIManager* installed = InstalledClientAPIManager();
    return installed != nullptr ? *installed : own;
}

void ClientAPIManager::Install(ClientAPIManager* manager) {
    InstalledClientAPIManager() = manager;
}

void ClientAPIManager::Start(ClientAPIServices& services, bool runThread) {
    if (services_ != nullptr) return;
    services_ = &services;
    thread_ = new ClientAPIThread(services.PollingIntervalMilliseconds());
    threadRef_ = ThreadableRef(thread_);
    if (paused) thread_->Pause();
    if (runThread) threadRef_.Run();
}

ClientAPIThread* ClientAPIManager::Thread() const {
    return thread_;
}

bool ClientAPIManager::HasWork() const {
    return processingRequest_ || (thread_ != nullptr && thread_->HasNewRequest());
}

bool ClientAPIManager::IsProcessingRequestFast() const {
    return processingRequest_ && (currentRequest_.flags & flagSlow) == 0;
}

std::uint64_t ClientAPIManager::GetPendingActionID() {
    const std::uint64_t id = pendingActionID_;
    pendingActionID_ = 0;
    return id;
}

void ClientAPIManager::UpdatePollingIntervalMilliseconds() {
    if (thread_ != nullptr)
        thread_->SetPollingIntervalMilliseconds(services_->PollingIntervalMilliseconds());
}

void ClientAPIManager::Pause() {
    paused = true;
    if (thread_ != nullptr) thread_->Pause();
}

void ClientAPIManager::Resume() {
    paused = false;
    if (thread_ != nullptr) thread_->Resume();
}

TimeInterval ClientAPIManager::DoWork(TimeInterval budget) {
    const Stopwatch stopwatch;
    if (thread_ == nullptr) return stopwatch.Elapsed();
    ClientComplianceRequest request = CreateComplianceRequestProgress();
    if (thread_->GetNewRequest(request)) {
        TakeRequest(request);
        return stopwatch.Elapsed();
    }
    if (processingRequest_) ContinueRequest(budget, stopwatch.Elapsed());
    return stopwatch.Elapsed();
}

void ClientAPIManager::TakeRequest(const ClientComplianceRequest& request) {
    services_->DebugMessage(request.type == ClientComplianceType::Open
                                ? "ClientAPIManager: Compliance Request: Open"
                                : "ClientAPIManager: Compliance Request: Close");
    ResetAPIState();
    thread_->SetProgressPercent(0);
    if (request.type != ClientComplianceType::Open) return;
    currentRequest_ = request;
    try {
        if ((request.flags & flagAction) != 0) {
            // A text that is no number asks for no action.
            pendingActionID_ = ReadAsciiDecimalNumeral64WithDefault(ConstData(request.document), 0);
            waitingForActionManager_ = true;
            processingRequest_ = true;
            return;
        }
        ParseComplianceRequest();
        processingRequest_ = true;
        if ((request.flags & flagGather) != 0) {
            waitingForGather_ = true;
            services_->RequestGatherAll();
            flagProgressPercent_ += cGatherPercent;
        }
        if ((request.flags & flagEvaluate) != 0) {
            waitingForEvaluation_ = true;
            services_->RestartEvaluation((request.flags & flagSlow) != 0);
            flagProgressPercent_ += cEvaluationPercent;
        }
    } catch (...) {
        ResetAPIState();
        HandleErrors();
    }
}

void ClientAPIManager::ContinueRequest(TimeInterval budget, TimeInterval elapsedBefore) {
    if (waitingForActionManager_) {
        if (pendingActionID_ != 0) {
            thread_->SetProgressPercent(cActionPercent);
            return;
        }
        waitingForActionManager_ = false;
        processingRequest_ = false;
        thread_->SetProgressPercent(100);
        response_.progressState = ClientComplianceResponse::stateComplete;
        thread_->SetCompleteResponse(response_);
        return;
    }
    if (waitingForGather_) {
        if (services_->IsGatherAllPending()) return;
        thread_->SetProgressPercent(cGatherPercent);
        waitingForGather_ = false;
    }
    if (waitingForEvaluation_) {
        if (!evaluationComplete) return;
        thread_->SetProgressPercent(flagProgressPercent_);
        waitingForEvaluation_ = false;
    }
    try {
        if (snapshotPending_) {
            snapshotPending_ = false;
            adviceListChangeCount_ = services_->ContentCount();
            adviceListFilesMissing_ = services_->ContentFilesMissing();
        }
        const TimeInterval left = budget > elapsedBefore ? budget - elapsedBefore : TimeInterval();
        ProcessSomeComplianceRequest(left);
    } catch (...) {
        ResetAPIState();
        HandleErrors();
    }
}

void ClientAPIManager::ParseComplianceRequest() {
    FileLocation site;
    if (!services_->FindSiteFolder(currentRequest_.siteURL, site))
        throw ClientComplianceDocNoSuchSite();
    // The request comes from any local user: the name may only select a file of the site's
    // compliance folder, never a path out of it.
    if (!IsSinglePathElement(currentRequest_.document)) throw ClientComplianceDocNotFound();
    const FileLocation document =
        site.Child(U8("__Compliance")).Child(StdToUTF8Ref(currentRequest_.document));
    snapshotPending_ = true;
    std::string text;
    if (!ReadRegularFileNoFollow(document, cMaximumDocumentBytes, text))
        throw ClientComplianceDocNotFound();
    document_ = ParseDocument(text);
    if (!document_) throw ClientComplianceDocReadFailure();
    if (UTF8ToStd(document_->GetName()) != "ZELClientComplianceDocument")
        throw ClientComplianceDocBadDocumentType();
    complianceItemCount_ = 0;
    for (const XMLElement& child : document_->Children())
        if (UTF8ToStd(child.GetName()) == "ComplianceItem") ++complianceItemCount_;
    complianceItemOrdinal_ = 0;
    nextElement_ = 0;
}

void ClientAPIManager::ProcessSomeComplianceRequest(TimeInterval budget) {
    const Stopwatch stopwatch;
    FileLocation site;
    if (!services_->FindSiteFolder(currentRequest_.siteURL, site))
        throw ClientComplianceDocNoSuchSite();
    if (!document_) throw ClientComplianceDocReadFailure();
    if (adviceListFilesMissing_ || services_->ContentCount() != adviceListChangeCount_)
        throw ClientComplianceChangingConditions();
    const std::vector<XMLElement>& children = document_->Children();
    // Every step examines at least one element, so a document always advances.
    for (bool first = true;; first = false) {
        if (nextElement_ >= children.size()) {
            document_.reset();
            processingRequest_ = false;
            response_.progressState = ClientComplianceResponse::stateComplete;
            thread_->SetCompleteResponse(response_);
            return;
        }
        if (!first && stopwatch.Elapsed() > budget) return;
        services_->Balance();
        const XMLElement& element = children[nextElement_];
        if (UTF8ToStd(element.GetName()) != "ComplianceItem") {
            ++nextElement_;
            continue;
        }
        ++complianceItemOrdinal_;
        ++nextElement_;
        EvaluateItem(element);
        const std::uint32_t percent =
            flagProgressPercent_ + complianceItemOrdinal_ * (100 - flagProgressPercent_) /
                                       std::max<std::uint32_t>(complianceItemCount_, 1);
        thread_->SetProgressPercent(std::min(cHighestPercent, percent));
    }
}

void ClientAPIManager::EvaluateItem(const XMLElement& item) {
    const std::string designator = ChildText(item, "Designator");
    const std::string expression = ChildText(item, "Expression");
    const std::string description = ChildText(item, "Description");
    const std::string comment = ChildText(item, "Comment");
    const ComplianceEvaluation evaluation =
        services_->Evaluate(currentRequest_.siteURL, designator, expression);
    const std::string time = std::to_string(evaluation.microseconds);
    switch (evaluation.outcome) {
    case ComplianceEvaluation::Outcome::CannotEvaluateNow:
        throw ClientComplianceChangingConditions();
    case ComplianceEvaluation::Outcome::PreparationFailed:
        // The item yields nothing; the document goes on.
        return;
    case ComplianceEvaluation::Outcome::Failed:
        response_.Add(designator, "Error: " + evaluation.message, "<error>", time, description,
                      comment);
        return;
    case ComplianceEvaluation::Outcome::Values:
        for (const std::string& value : evaluation.values)
            response_.Add(designator, value, evaluation.typeName, time, description, comment);
        return;
    }
}

void ClientAPIManager::ResetAPIState() {
    waitingForActionManager_ = false;
    pendingActionID_ = 0;
    response_.Reset();
    document_.reset();
    processingRequest_ = false;
    waitingForGather_ = false;
    waitingForEvaluation_ = false;
    evaluationComplete = false;
    flagProgressPercent_ = 0;
    snapshotPending_ = false;
    adviceListChangeCount_ = 0;
    adviceListFilesMissing_ = false;
}

void ClientAPIManager::HandleErrors() {
    std::int32_t code = -21;
    try {
        throw;
    } catch (const ClientComplianceResponseReadFailure&) {
        code = -10;
    } catch (const ClientComplianceDocReadFailure&) {
        code = -11;
    } catch (const ClientComplianceDocBadDocumentType&) {
        code = -12;
    } catch (const ClientComplianceDocNoSuchSite&) {
        code = -13;
    } catch (const ClientComplianceChangingConditions&) {
        code = -22;
    } catch (const ClientComplianceDocNotFound&) {
        code = -14;
    } catch (const ClientComplianceUnsafeFile&) {
        code = -25;
    } catch (...) {
        code = -21;
    }
    thread_->SetError(code);
}
