// A server logger double for the server's tests: every line kept with its kind, in order, and
// installed as the process's logger for the test's lifetime.
#pragma once

#include "agent/webserver/config/HTTPServerLogger.h"
#include "foundation/core/textview/StdTextViews.h"

#include <mutex>
#include <string>
#include <vector>

struct RecordingLogger : HTTPServerLogger {
    struct Line {
        enum Kind { Critical, Debug, AuditSSL } kind;
        std::string text;
    };

    RecordingLogger() : installed_(*this) {}

    void Critical(const UStringRef<UTF8>& text) override { Keep(Line::Critical, text); }
    void Debug(const UStringRef<UTF8>& text) override { Keep(Line::Debug, text); }
    void AuditSSL(const UStringRef<UTF8>& text) override { Keep(Line::AuditSSL, text); }

    // The texts of one kind, in order.
    std::vector<std::string> Texts(Line::Kind kind) const {
        std::lock_guard<std::mutex> held(lock_);
        std::vector<std::string> texts;
        for (const Line& line : lines_)
            if (line.kind == kind) texts.push_back(line.text);
        return texts;
    }
    std::vector<std::string> Criticals() const { return Texts(Line::Critical); }
    std::vector<std::string> Debugs() const { return Texts(Line::Debug); }
    void Clear() {
        std::lock_guard<std::mutex> held(lock_);
        lines_.clear();
    }

private:
    void Keep(Line::Kind kind, const UStringRef<UTF8>& text) {
        std::lock_guard<std::mutex> held(lock_);
        lines_.push_back(Line{kind, UTF8ToStd(text)});
    }

    mutable std::mutex lock_;
    std::vector<Line> lines_;
    ScopedHTTPServerLogger installed_;
};
