// ZoneAPI: the zone calls of the system library, bound at run time from the program itself, with
// the reads the zone inspectors make of them: the zone list, names, fixed-size and text
// attributes, the execution status in one numbering whatever the kernel's, and boot arguments.
// A zone the kernel does not know is NoSuchObject.
#pragma once

#include "foundation/formats/hashing/InspectorDefinedError.h"
#include "relevance/inspectors/solaris/binding/UNIXDynamicLib.h"

#include <string>
#include <vector>

class ZoneAPIAccessFailure : public InspectorDefinedError {};
class ZoneAPIOpenError : public ZoneAPIAccessFailure {
public:
    ConstData Message() const override;
};
class ZoneAPISymError : public ZoneAPIAccessFailure {
public:
    ConstData Message() const override;
};
class ZoneListGetFailure : public ZoneAPIAccessFailure {
public:
    ConstData Message() const override;
};
class ZoneGetattrError : public ZoneAPIAccessFailure {
public:
    ConstData Message() const override;
};
class CanNotInterpretZoneStatus : public ZoneAPIAccessFailure {
public:
    ConstData Message() const override;
};

class ZoneAPI : public UNIXDynamicLib {
public:
    enum Symbol {
        getzoneidSym,
        getzoneidbynameSym,
        getzonenamebyidSym,
        zone_listSym,
        zone_getattrSym
    };
    // Zone attribute numbers.
    enum Attribute {
        nameAttr = 2,
        statusAttr = 3,
        initPidAttr = 7,
        bootargsAttr = 10,
        brandAttr = 11,
        physMemCapAttr = 12,
        schedClassAttr = 13,
        flagsAttr = 14,
    };
    enum ZoneStatus {
        uninitialized = 0,
        initialized = 1,
        ready = 2,
        booting = 3,
        running = 4,
        shuttingDown = 5,
        empty = 6,
        down = 7,
        dying = 8,
        dead = 9,
    };

    static const ZoneAPI& the();

    void getZoneIDs(std::vector<long>& ids) const;
    std::vector<long> zone_list() const;
    std::string getzonenamebyid(long id) const;
    // The kernel's id of a zone name; NoSuchObject when it knows none.
    long getzoneidbyname(const std::string& name) const;
    void getZoneAttrFixedSize(long id, int attribute, void* buffer, unsigned length) const;
    std::string getZoneAttrString(long id, int attribute) const;
    ZoneStatus getZoneAttrStatusWorkaround(long id) const;
    std::vector<std::string> getZoneBootargs(long id) const;

    // The text shown for a status: "uninitialized" to "dead".
    static const char* StatusText(ZoneStatus status);
    // Translates a raw status of the old (no "initialized") or new numbering.
    static ZoneStatus TranslateStatus(int raw, bool oldNumbering);
    // Tests forget the numbering chosen, so that the next status read chooses again.
    static void ForgetNumberingForTesting();

protected:
    int specifyOpenMode() override;
    void specifyLibPaths() override;
    void specifySymNames() override;
};

// Text split into its maximal runs of characters that are not white space (isspace), in order.
std::vector<std::string> SplitOnWhiteSpace(const std::string& text);
