// A user-interface manager double that keeps the commands and log lines it is given.
#pragma once

#include "agent/net/listener/ListenerServices.h"

#include <string>
#include <utility>
#include <vector>

class RecordingIOMan : public ListenerIOMan {
public:
    void ITListenerLog(const UStringRef<UTF8>& text, bool debug) override {
        logs.emplace_back(EncodingCast<std::string>(text), debug);
    }
    void ITListenerCommand(ListenerCommand& command) override { commands.push_back(command); }

    bool Logged(const std::string& line) const {
        for (const auto& [text, debug] : logs) {
            if (text == line) return true;
        }
        return false;
    }
    bool LoggedEnding(const std::string& tail) const {
        for (const auto& [text, debug] : logs) {
            if (text.size() >= tail.size() &&
                text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
        return false;
    }

    std::vector<ListenerCommand> commands;
    std::vector<std::pair<std::string, bool>> logs;
};
