// LibXML2API: the four libxml2 functions that read zone configuration files, bound at run time,
// never linked. Reached through the(), which binds on every call until binding succeeds and turns
// a failure into LibXML2APIOpenError or LibXML2APISymError.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/inspectors/solaris/binding/UNIXDynamicLib.h"

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

class LibXML2APIAccessFailure : public InspectorDefinedError {};
class LibXML2APIOpenError : public LibXML2APIAccessFailure {
public:
    ConstData Message() const override;
};
class LibXML2APISymError : public LibXML2APIAccessFailure {
public:
    ConstData Message() const override;
};

class LibXML2API : public UNIXDynamicLib {
public:
    enum Symbol { xmlReadFileSym, xmlFreeDocSym, xmlDocGetRootElementSym, xmlGetPropSym };

    // A parsed document shared by its copies; the last one frees it.
    class XMLDoc {
    public:
        XMLDoc() = default;
        explicit XMLDoc(xmlDocPtr document);
        xmlDocPtr get() const { return document_.get(); }

    private:
        std::shared_ptr<xmlDoc> document_;
    };

    static const LibXML2API& the();

    XMLDoc doXMLReadFile(const char* path, const char* encoding, int options) const;
    xmlNodePtr docGetRootElement(xmlDocPtr document) const;
    // The attribute's value; nothing when the element lacks it.
    bool getProp(xmlNodePtr node, const char* name, std::string& value) const;

    // The candidate files, in the order tried: "/usr/lib/libxml2.so", then "libxml2.so.2".
    static std::vector<std::string> DefaultPaths();
    // Tests name other candidates; an empty list restores the default.
    static void SetPathsForTesting(std::vector<std::string> paths);
    // Tests unbind the instance, so that the next the() binds again.
    static void CloseForTesting();

protected:
    int specifyOpenMode() override;
    void specifyLibPaths() override;
    void specifySymNames() override;

private:
    static LibXML2API& Instance();
};
