// operating_system: the system's one description of the operating system it runs on, read afresh
// from uname, sysinfo and the os-release file below the platform root on every request, with the
// global dependencies "StableOSProperties" (fixed for the life of the process) and
// "StableComputerNameProperties" (the host name as it is now), and the conversion of local text
// to relevance strings.
#pragma once

#include "relevance/engine/registry/InspectorString.h"

#include <string>

class Fingerprinter;

class operating_system {
public:
    static constexpr const char* inspectorTypeName = "operating system";

    operating_system() = default;
    // Eight NUL-terminated texts in field order; a null pointer leaves its field empty.
    operating_system(const char* name, const char* release, const char* build, const char* version,
                     const char* architecture, const char* machine, const char* codename,
                     const char* displayName);

    // Platform-local bytes, unconverted.
    std::string name;         // system name, one blank, release
    std::string release;      // the uname version text
    std::string build;        // the uname version text
    std::string version;      // the uname release text
    std::string architecture; // instruction-set architecture, else the machine text
    std::string machine;
    std::string codename;    // always empty here
    std::string displayName; // the os-release PRETTY_NAME, or empty
};

// The fallback name and display name when uname fails.
inline constexpr const char* unknownOperatingSystemName = "SunOS Unknown";

// A fresh description; a failing system call never throws.
operating_system Os_of_world();
// Sets `prettyName` from the PRETTY_NAME line of "/etc/os-release" below the platform root; left
// as it was when the file is missing, unreadable, empty or names none. Only the first 2047 bytes
// are read.
void ParseOSReleaseFile(std::string& prettyName);
// The same parse over the bytes of such a file (already cut to 2047 bytes by the reader).
void ParseOSReleaseText(const std::string& text, std::string& prettyName);

// The state of "StableOSProperties": the first seven fields of the description taken on the first
// call, so it never changes while the process lives.
void FingerprintOS(Fingerprinter& fingerprinter);
// Adds the dependency "StableOSProperties".
void OSDependencyNodeFunction(Fingerprinter& fingerprinter);
// The state of "StableComputerNameProperties": the host name now; nothing when it cannot be read.
void FingerprintComputerName(Fingerprinter& fingerprinter);
// Adds the dependency "StableComputerNameProperties".
void ComputerNameDependencyNodeFunction(Fingerprinter& fingerprinter);

// Local 8-bit text as a relevance string: normalised to NFC when the local encoding is UTF-8,
// otherwise transcoded to UTF-8.
inspector_string AsInspectorStringFromLocal(const std::string& text);
