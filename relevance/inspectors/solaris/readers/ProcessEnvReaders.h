// The environment variables of another process (its environment strings, /proc/<pid>/environ on
// this host, at most 262144 characters in all) and of this process (its live environment
// array). Both skip entries without "=" or starting with "=", split an entry at its first "=",
// and give name and value as UTF-8 converted from the local 8-bit encoding.
#pragma once

#include "relevance/inspectors/solaris/readers/ProcPsinfoReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OtherProcessEnvReader : public ProcessReaderErrors<OtherProcessEnvReader> {
public:
    static constexpr std::uint32_t characterLimit = 0x40000;
};

class OtherProcessEnvReaderImpl : public OtherProcessEnvReader {
public:
    explicit OtherProcessEnvReaderImpl(long pid) : pid_(pid) {}

    // Reads the environment on the first call (throwing the errors above); then makes the next
    // variable current, false at the end (and after).
    bool next();
    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }

private:
    void load();

    long pid_;
    std::vector<std::string> entries_;
    std::string name_;
    std::string value_;
    std::size_t next_ = 0;
    bool loaded_ = false;
};

class ThisProcessEnvReader {
public:
    ThisProcessEnvReader();

    bool next();
    const std::string& name() const { return name_; }
    const std::string& value() const { return value_; }

private:
    // The index of the next entry: the array itself is looked up at each step, since setting a
    // variable may move it.
    std::size_t cursor_ = 0;
    std::string name_;
    std::string value_;
};

// Splits an environment entry into name and value (UTF-8); false for an entry to skip.
bool SplitEnvironmentEntry(const char* entry, std::size_t length, std::string& name,
                           std::string& value);

// Local 8-bit text as UTF-8.
std::string LocalTextAsUTF8(const char* bytes, std::size_t length);
