// Test support: sets the process's locale and content exchange encoding for one test and puts
// the defaults (C.UTF-8, and the labels of a fresh process: US-ASCII) back afterwards.
#pragma once

#include "foundation/text/charset/ProcessEncodings.h"

#include <clocale>

class EncodingScope {
public:
    EncodingScope(const char* locale, const char* zqv) {
        std::setlocale(LC_ALL, locale);
        InitializeEncoding(zqv, false);
    }
    ~EncodingScope() {
        std::setlocale(LC_ALL, "C");
        InitializeEncoding("US-ASCII", false);
        std::setlocale(LC_ALL, "C.UTF-8");
    }
    EncodingScope(const EncodingScope&) = delete;
    EncodingScope& operator=(const EncodingScope&) = delete;
};
