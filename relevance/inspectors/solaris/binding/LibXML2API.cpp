// The libxml2 binding.
#include "relevance/inspectors/solaris/binding/LibXML2API.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

std::vector<std::string>& Paths() {
    static std::vector<std::string> paths = LibXML2API::DefaultPaths();
    return paths;
}

using ReadFile = xmlDocPtr (*)(const char*, const char*, int);
using FreeDoc = void (*)(xmlDocPtr);
using GetRoot = xmlNodePtr (*)(const xmlDoc*);
using GetProp = xmlChar* (*)(const xmlNode*, const xmlChar*);

} // namespace

ConstData LibXML2APIOpenError::Message() const {
    return ConstData("Can not open libxml2 library");
}

ConstData LibXML2APISymError::Message() const {
    return ConstData("Symbol(s) missing from libxml2 library");
}

LibXML2API::XMLDoc::XMLDoc(xmlDocPtr document)
    : document_(document, [](xmlDocPtr d) {
          if (d != nullptr) reinterpret_cast<FreeDoc>(LibXML2API::the().getSym(xmlFreeDocSym))(d);
      }) {}

LibXML2API& LibXML2API::Instance() {
    static LibXML2API instance;
    return instance;
}

const LibXML2API& LibXML2API::the() {
    LibXML2API& instance = Instance();
    try {
        instance.open();
    } catch (const OpenError&) {
        throw LibXML2APIOpenError();
    } catch (const SymError&) {
        throw LibXML2APISymError();
    }
    return instance;
}

std::vector<std::string> LibXML2API::DefaultPaths() {
    return {"/usr/lib/libxml2.so", "libxml2.so.2"};
}

void LibXML2API::SetPathsForTesting(std::vector<std::string> paths) {
    Paths() = paths.empty() ? DefaultPaths() : std::move(paths);
}

void LibXML2API::CloseForTesting() {
    Instance().close(0);
}

int LibXML2API::specifyOpenMode() {
    return RTLD_LAZY;
}

void LibXML2API::specifyLibPaths() {
    libPaths = Paths();
}

void LibXML2API::specifySymNames() {
    nextSymName("xmlReadFile", 0);
    nextSymName("xmlFreeDoc", 0);
    nextSymName("xmlDocGetRootElement", 0);
    nextSymName("xmlGetProp", 0);
}

LibXML2API::XMLDoc LibXML2API::doXMLReadFile(const char* path, const char* encoding,
                                             int options) const {
    return XMLDoc(reinterpret_cast<ReadFile>(getSym(xmlReadFileSym))(path, encoding, options));
}

xmlNodePtr LibXML2API::docGetRootElement(xmlDocPtr document) const {
    return reinterpret_cast<GetRoot>(getSym(xmlDocGetRootElementSym))(document);
}

bool LibXML2API::getProp(xmlNodePtr node, const char* name, std::string& value) const {
    xmlChar* text = reinterpret_cast<GetProp>(getSym(xmlGetPropSym))(
        node, reinterpret_cast<const xmlChar*>(name));
    if (text == nullptr) return false;
    value = reinterpret_cast<const char*>(text);
    // The library allocates with its default allocator, the C library's.
    std::free(text);
    return true;
}
