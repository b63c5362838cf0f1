// Test support for the ovk drivers: a storage folder, an evaluation context, the process's
// encodings put back after each test, and helpers to read the output with its times masked.
#pragma once

#include "agent/eval/context/EvalContext.h"
#include "files/storage/StoragePath.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

class DriverFixture : public testing::Test {
protected:
    void SetUp() override {
        StoragePath::Reset();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(folder.Path().data());
        StoragePath::SetStorageLocation(
            FileLocation(UStringRef<UTF8>(bytes, bytes + folder.Path().size())));
        SetEvalContext(context, false);
        ::unsetenv("OVKDumpInspectorsFilePath");
    }
    void TearDown() override {
        ::unsetenv("OVKDumpInspectorsFilePath");
        StoragePath::Reset();
        std::setlocale(LC_ALL, "C");
        InitializeEncoding("US-ASCII", false);
        std::setlocale(LC_ALL, "C.UTF-8");
    }

    // The locale's encoding as the local one, and a single-byte content exchange encoding,
    // which cannot hold "€".
    static void UseLatin1ContentEncoding(const char* locale) {
        std::setlocale(LC_ALL, locale);
        InitializeEncoding("ISO-8859-1", false);
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The text with each "T: <microseconds>" line's value replaced by "<n>".
    static std::string MaskTimes(const std::string& text) {
        return std::regex_replace(text, std::regex("(^|\n|Q: )T: [0-9]+\n"), "$1T: <n>\n");
    }

    Testing::TemporaryFolder folder;
    std::string outputPath = folder.Child("answers.txt");
    EvalContext context{nullptr};
};
