// The IPS fixture: files below a temporary platform root and catalog documents.
#include "relevance/inspectors/ips/tests/IpsFixture.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Builds catalog documents as JSON text and writes them below the temporary root. Quoted makes the
// string literals, ByStem groups entries under their stem, and the two public builders supply the
// text of one entry. Quoted escapes quotes and backslashes and nothing else, so the texts passed
// in must hold no control characters such as line breaks.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// {"publisher": {"stem": [entry, ...], ...}} with each stem's entries in the given order.
template <class Entry, class Write>
std::string ByStem(const std::string& publisher, const std::vector<Entry>& entries, Write write) {
    // The map puts stems in text order whatever the order of the entries. Within a stem the given
    // order stays, and the tests of version sorting rely on that.
    std::map<std::string, std::vector<std::string>> stems;
    for (const Entry& entry : entries)
        stems[entry.stem].push_back(write(entry));
    // The reader throws when _SIGNATURE has no sha-1, so that member has to stay.
    std::string out = "{\"_SIGNATURE\": {\"sha-1\": \"0\"}, " + Quoted(publisher) + ": {";
    bool firstStem = true;
    for (const auto& [stem, written] : stems) {
        out += (firstStem ? "" : ", ") + Quoted(stem) + ": [";
        firstStem = false;
        for (std::size_t i = 0; i < written.size(); ++i)
            out += (i ? ", " : "") + written[i];
        out += "]";
    }
    return out + "}}";
}

} // namespace

std::string BaseCatalog(const std::string& publisher, const std::vector<CatalogEntry>& entries,
                        bool withStates) {
    return ByStem(publisher, entries, [&](const CatalogEntry& entry) {
        std::string out = "{\"signature-sha-1\": \"abc\", \"version\": " + Quoted(entry.version);
        // Without states the metadata is left out altogether, which is not the same as an empty
        // states list: an image catalog accepts the second and throws on the first.
        if (withStates) {
            out += ", \"metadata\": {\"states\": [";
            for (std::size_t i = 0; i < entry.states.size(); ++i)
                out += (i ? ", " : "") + std::to_string(entry.states[i]);
            out += "]}";
        }
        return out + "}";
    });
}

std::string ActionCatalog(const std::string& publisher, const std::vector<ActionEntry>& entries) {
    return ByStem(publisher, entries, [&](const ActionEntry& entry) {
        std::string out = "{\"version\": " + Quoted(entry.version) + ", \"actions\": [";
        for (std::size_t i = 0; i < entry.actions.size(); ++i)
            out += (i ? ", " : "") + Quoted(entry.actions[i]);
        return out + "]}";
    });
}

// root is declared before image and is therefore initialized first; with the members swapped, this
// would read a folder that is not yet constructed.
IpsFixture::IpsFixture() : image(root.Path() + "/var/pkg") {}

void IpsFixture::SetUp() {
    environment.Set("ZEL_PLATFORM_ROOT", root.Path());
}

void IpsFixture::WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // trunc drops the former content, which the tests that mend a broken file need.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed ASSERT leaves this function but not its caller, which goes on after the failure is
    // recorded.
    ASSERT_TRUE(out.good()) << path;
}

void IpsFixture::WriteImageFile(const std::string& name, const std::string& text) {
    WriteFile(image + "/" + name, text);
}

// Dependency and summary catalogs are not touched, so those written before a second call stay.
void IpsFixture::MakeImage(const std::string& settings, const std::string& catalog) {
    WriteImageFile("pkg5.image", settings);
    WriteImageFile("state/known/catalog.base.C", catalog);
}
