// UnixSettingIterator: walks the dated settings under a base key path, over one section or over
// all sections, in the order in which the configuration files enumerate their INI sections (the
// agent's own file first). A setting of a section is an INI section named base\section\name;
// INI sections with fewer or more path components below the base are skipped, and so are
// sections that hold neither value nor date (removed settings). An iterator can
// also stand for one named setting, at its end when that setting does not exist.
//
// WrappedSettingIterator adds the post-increment that hands back the state before advancing.
#pragma once

#include "agent/settings/UnixSetting.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class UnixSettingIterator {
public:
    // Over all settings under `base`; positioned at the first.
    UnixSettingIterator(std::int32_t root, const UStringRef<UTF8>& base);
    // Over the settings of `section` (an empty section: all settings); positioned at the first.
    UnixSettingIterator(std::int32_t root, const UStringRef<UTF8>& base,
                        const UStringRef<UTF8>& section);
    // The one setting `name` of `section`.
    UnixSettingIterator(std::int32_t root, const UStringRef<UTF8>& base,
                        const UStringRef<UTF8>& section, const UStringRef<UTF8>& name);

    // Moves to the next setting, or to the end (at once for a single-setting iterator).
    UnixSettingIterator& operator++();
    bool AtEnd() const { return atEnd_; }

    UnixSetting& Current() { return current_; }
    UnixSetting* operator->() { return &current_; }
    UnixSetting& operator*() { return current_; }
    const CopiedUString<UTF8>& Name() const { return current_.Name(); }
    // 1 when the current setting's value came from the agent's own configuration file, else 0.
    std::uint32_t PlatformFlags() { return current_.IsInClientConfigFile() ? 1 : 0; }

private:
    std::int32_t root_;
    std::int32_t position_ = 0;
    CopiedUString<UTF8> base_;
    CopiedUString<UTF8> section_;
    bool singleItem_ = false;
    bool atEnd_ = false;
    UnixSetting current_;
};

template <class Iterator>
class WrappedSettingIterator {
public:
    explicit WrappedSettingIterator(const Iterator& iterator) : iterator_(iterator) {}

    WrappedSettingIterator& operator++() {
        ++iterator_;
        return *this;
    }
    // Advances and returns the state before.
    WrappedSettingIterator operator++(int) {
        WrappedSettingIterator before(*this);
        ++iterator_;
        return before;
    }
    bool AtEnd() const { return iterator_.AtEnd(); }
    auto* operator->() { return iterator_.operator->(); }
    auto& operator*() { return *iterator_; }
    Iterator& Get() { return iterator_; }

private:
    Iterator iterator_;
};
