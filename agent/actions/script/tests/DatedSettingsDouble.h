// A dated settings store in memory for the commands that write settings: the newest date wins,
// an older write or deletion is refused with `older` set, and `refuse` makes every write fail.
#pragma once

#include "agent/actions/context/ClientContextServices.h"

#include <map>
#include <string>
#include <utility>

namespace Testing {

class DatedSettingsDouble : public DatedSettingWriter {
public:
    struct Entry {
        std::string value;
        Instant date;
        bool deleted = false;
    };

    bool Set(std::string_view section, std::string_view name, std::string_view value, Instant date,
             bool& older) override {
        older = false;
        if (refuse) return false;
        Entry& entry = entries[Key(section, name)];
        if (entry.date > date) {
            older = true;
            return false;
        }
        entry = Entry{std::string(value), date, false};
        return true;
    }
    bool Clear(std::string_view section, std::string_view name, Instant date,
               bool& older) override {
        older = false;
        if (refuse) return false;
        Entry& entry = entries[Key(section, name)];
        if (entry.date > date) {
            older = true;
            return true;
        }
        entry = Entry{"", date, true};
        return true;
    }

    // The stored value, "<none>" when there is none or it was deleted.
    std::string Value(const std::string& section, const std::string& name) const {
        const auto found = entries.find(Key(section, name));
        if (found == entries.end() || found->second.deleted) return "<none>";
        return found->second.value;
    }
    bool Has(const std::string& section, const std::string& name) const {
        return entries.count(Key(section, name)) != 0;
    }

    std::map<std::pair<std::string, std::string>, Entry> entries;
    bool refuse = false;

private:
    static std::pair<std::string, std::string> Key(std::string_view section,
                                                   std::string_view name) {
        return {std::string(section), std::string(name)};
    }
};

} // namespace Testing
