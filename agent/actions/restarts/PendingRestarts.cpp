// The pending restarts: the names held in memory, loaded once per process from the list file
// while the boot-time mark holds, and the list file written in full after each new name.
#include "agent/actions/restarts/PendingRestarts.h"

#include "agent/actions/restarts/UnixPendingRestarts.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/xml/SAXParser.h"
#include "foundation/formats/xml/XMLReceiver.h"
#include "foundation/formats/xml/XMLWriter.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/io/filestreams/CloseOnExecStreams.h"
#include "foundation/text/strings/UStringBuilder.h"

#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

constexpr const char* cPendingRestartListTag = "PendingRestartList";
constexpr const char* cPendingRestartName = "Name";

struct PendingRestartState {
    bool firstCall = true;
    std::vector<std::string> names;
    FileLocation file;
};

PendingRestartState& State() {
    static PendingRestartState state;
    return state;
}

bool Listed(std::string_view name) {
    for (const std::string& listed : State().names)
        if (Ascii::EqualIgnoringCase(ConstData(listed), ConstData(name))) return true;
    return false;
}

std::string ListPath() {
    return UTF8ToStd(State().file.PathRef());
}

// The whole file, or nothing when it cannot be opened.
std::string ReadListFile() {
    CloseOnExecInputFile in(ListPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects the text of each "Name" element directly below the root, taken only at its end tag, so
// that a list cut inside a name loses that name alone.
class NameCollector : public XMLReceiver {
public:
    std::vector<std::string> names;

    void StartElement(const UStringRef<UTF8>& name, const XMLAttributeMap&) override {
        ++depth_;
        inName_ = depth_ == 2 && UTF8ToStd(name) == cPendingRestartName;
        if (inName_) current_.clear();
    }
    void EndElement() override {
        if (depth_ == 2 && inName_) names.push_back(current_);
        inName_ = false;
        if (depth_ > 0) --depth_;
    }
    void Characters(const UStringRef<UTF8>& text) override {
        if (inName_) current_ += UTF8ToStd(text);
    }

private:
    int depth_ = 0;
    bool inName_ = false;
    std::string current_;
};

} // namespace

void InitRestartPending() {
    PendingRestartState& state = State();
    if (!state.firstCall) return;
    state.firstCall = false;
    state.names.clear();
    state.file = StoragePath::GetGlobalLocation().Child(StdToUTF8Ref(cPendingRestartListFile));
    if (UnixPlatform::IsAnyRestartPending()) {
        LoadPendingRestartList();
        return;
    }
    ForceNonexistence(state.file);
    UnixPlatform::RemovePendingRestartRemnants();
}

void SetGlobalRestartPending() {
    InitRestartPending();
    UnixPlatform::SetGlobalRestartPending();
}

void SetRestartPending(std::string_view name) {
    InitRestartPending();
    if (Listed(name)) return;
    UnixPlatform::SetGlobalRestartPending();
    State().names.emplace_back(name);
    SavePendingRestartList();
    UnixPlatform::SetRestartPending(name);
}

bool IsAnyRestartPending() {
    InitRestartPending();
    return UnixPlatform::IsAnyRestartPending();
}

bool GetGlobalRestartPending() {
    return UnixPlatform::GetGlobalRestartPending();
}

bool IsRestartPending(std::string_view name) {
    InitRestartPending();
    return UnixPlatform::IsAnyRestartPending() && Listed(name);
}

const std::string& GetPendingRestartName(std::size_t index) {
    InitRestartPending();
    return State().names.at(index);
}

std::string PendingRestartListText(const std::vector<std::string>& names) {
    UStringBuilder<UTF8> text;
    XMLWriter writer(text, XMLFormatStyle(XMLFormatStyle::Indented));
    writer.BeginDocument(XMLWriter::WithUTF8Encoding).BeginElement(cPendingRestartListTag);
    for (const std::string& name : names)
        writer.BeginElement(cPendingRestartName).WriteString(StdToUTF8Ref(name)).EndElement();
    writer.EndDocument(XMLWriter::NoFinalLineBreak);
    return UTF8ToStd(text.Ref());
}

std::vector<std::string> PendingRestartNamesOf(std::string_view text) {
    NameCollector collector;
    SimpleXML::SAXParser parser(collector);
    try {
        parser.Parse(StdToUTF8Ref(text));
    } catch (const std::exception&) {
        // A damaged list keeps the names it held before the damage.
    }
    return std::move(collector.names);
}

void SavePendingRestartList() {
    const std::string document = PendingRestartListText(State().names);
    UnixPlatform::FileReplacement replacement(State().file);
    UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData(document.data(), document.size());
    replacement.Commit();
}

void LoadPendingRestartList() {
    const std::string text = ReadListFile();
    if (text.empty()) return;
    for (std::string& name : PendingRestartNamesOf(text))
        State().names.push_back(std::move(name));
}

void ClearPendingRestarts() {
    State() = PendingRestartState{};
}
