// AdviceList: the process-wide index of content messages, as the sites and the content readers
// reach it: its count, its message locations by index, whether a location is a leaf or leads a
// multi-action group, dropping the entries of a bad file and writing a site's changed notations.
// The agent installs the list (Install); until then TheAdviceList is an empty list.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

class MessageFile;
class MessageFileOwner;
class MessageLocation;

// An index at or beyond the count of a list that checks it.
class AdviceListBadIndex : public DebuggableException {};

class AdviceList {
public:
    virtual ~AdviceList() = default;

    // The installed list, or an empty one.
    static AdviceList& TheAdviceList();
    // Installs `list` (not owned; null goes back to the empty list).
    static void Install(AdviceList* list);

    virtual std::uint32_t Count() const = 0;
    // The location at `index`, which must be below the count.
    virtual MessageLocation& operator[](std::uint32_t index) = 0;
    // The location (at `index`) is a leaf, flag 0x10, or leads a multi-action group.
    virtual bool IsLeafOrGroupLeader(const MessageLocation& location, std::uint32_t index) = 0;
    // Removes the file's messages from the list, releasing their notations and cached messages.
    virtual void Problematic(MessageFile& file, bool adjust) = 0;
    // Writes the changed notations of the site's messages.
    virtual void FlushDirty(const MessageFileOwner& site) = 0;
};
