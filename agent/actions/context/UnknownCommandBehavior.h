// UnknownCommandBehavior: which commands that a reader of action scripts does not recognise it may
// skip instead of failing with its unknown-command error. Without a set of prefixes every such
// command may be skipped; with a set, exactly those lines that begin with one of its texts.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

class UnknownCommandBehavior {
public:
    // Every unrecognised command may be skipped.
    static UnknownCommandBehavior IgnoreUnknownCommands();
    // No unrecognised command may be skipped (an empty set): building an action's download list
    // and checking its syntax.
    static UnknownCommandBehavior ThrowOnUnknownCommands();
    // The lines that begin with one of the `prefixes` (UTF-8, compared byte for byte) may be
    // skipped.
    static UnknownCommandBehavior IgnoreCommands(const std::set<std::string>& prefixes);

    // Whether `line`, without its leading ASCII white space, may be skipped.
    bool CommandCanBeIgnored(std::string_view line) const;

private:
    explicit UnknownCommandBehavior(std::optional<std::set<std::string>> prefixes)
        : prefixes(std::move(prefixes)) {}

    std::optional<std::set<std::string>> prefixes;
};
