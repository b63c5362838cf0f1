// Fuzz target: arbitrary bytes as a content file of an action site, read into a real advice list
// through the merge reader, then through the background reader. Every input either enters its
// messages or fails as the file (MessageFileError; the file's entries are then dropped), and after
// each reading the list holds together: every parent distance is at most its entry's index and
// every entry's range lies inside its parent's.
#include "FuzzSupport.h"

#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/EasyBackgroundReceiver.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/advice/ResumeState.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/notation/NotationHolder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct FuzzActionSite : MessageFileOwner {
    bool IsActionSite() const override { return true; }
};

// Notations kept nowhere: every message starts with a new one.
struct UnstoredNotations : NotationFile {
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t) override {}
};

void RequireWhole(const ContentAdviceList& list) {
    for (std::uint32_t i = 0; i < list.Count(); ++i) {
        const MessageLocation& entry = list[i];
        Fuzz::Require(entry.ParentDistance() <= i);
        if (entry.ParentDistance() == 0) continue;
        const MessageLocation& parent = list[i - entry.ParentDistance()];
        Fuzz::Require(parent.Start() <= entry.Start());
        Fuzz::Require(entry.GetRange().end <= parent.GetRange().end);
    }
}

// Reads the file into `reader`; a bad file loses its entries.
void ReadOrDrop(ContentAdviceList& list, MessageFile& file, AdviceListReceiver& reader) {
    try {
        list.ReadAdviceFile(reader);
    } catch (const MessageFileError&) {
        list.Problematic(file, false);
        file.SetFileMissing(false);
    } catch (const SkipMessageFile&) {
    }
    RequireWhole(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Fuzz::ScratchFolder folder("content-merge", "content");
    static FuzzActionSite site;
    NotationFile::SetFactory([](MessageFile&) { return std::make_unique<UnstoredNotations>(); });
    folder.Write(data, size);
    ContentAdviceList list;
    AdviceList::Install(&list);
    {
        MessageFile file(site,
                         FileLocation(EncodingCast<UStringRef<UTF8>>(folder.file.c_str())));
        file.SetFileMissing(false);
        {
            NotationHolder holder;
            MergeAdvisoryReceiver merge(holder, list, file);
            ReadOrDrop(list, file, merge);
        }
        {
            ResumeState resume;
            EasyBackgroundReceiver::ResetEvaluationTimes(TimeInterval(), TimeInterval(),
                                                         TimeInterval());
            EasyBackgroundReceiver background(list, resume);
            background.StartFile(file);
            ReadOrDrop(list, file, background);
        }
        list.Problematic(file, false);
    }
    AdviceList::Install(nullptr);
    NotationFile::SetFactory({});
    return 0;
}
