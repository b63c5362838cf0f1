// Fuzz target: arbitrary bytes as a content file of an action site, indexed into a real advice
// list by the background merge receiver and then evaluated by the background receiver, read in
// 1,024-byte chunks as the background evaluation reads them. Each reader either ends the file or
// fails it with MessageFileError (the background reader may also end it early); after every input
// the list holds: a parent distance is at most its entry's index, and every entry's range lies
// inside its parent's. Guards evaluate real relevance over the core types.
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/main/AgentBackgroundServices.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/EasyBackgroundReceiver.h"
#include "agent/sites/advice/MergeBackgroundReceiver.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "fuzz/targets/FuzzSupport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct FuzzSite : QuietMessageFileOwner {
    bool IsActionSite() const override { return true; }
};

// Notations that are neither stored nor read.
struct NoNotations : NotationFileDouble {
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t) override {}
    void Write(const Notation&, std::uint32_t) override {}
};

struct World {
    World() : folder("zel-background-fuzz", "content") {
        options.boolean[23] = true; // side-lining on
        OptionsManager::InstallOptionValues(options);
        BackgroundServices::Install(&services);
        NotationFile::SetFactory([](MessageFile&) { return std::make_unique<NoNotations>(); });
    }
    // The advice list reaches the managers; none of them is fuzzed.
    QuietManagers managers;
    FakeOptionValues options;
    AgentBackgroundServices services{[] { return Instant::Now(); }};
    Fuzz::ScratchFolder folder;
    FuzzSite site;
};

// Reads the file through the receiver as the background evaluation does; false when the reader
// failed the file.
bool ReadThrough(AdviceListReceiver& receiver, MessageFile& file) {
    AdviceListMaker maker(receiver);
    std::array<std::uint8_t, 1024> block;
    try {
        OpenFileUse use(file);
        maker.StartFile(file);
        for (FileReadingLoop loop(Data(block.data(), block.size()), file.ReadingPath(), 0);
             loop.Unfinished(); ++loop)
            maker.Receive(*loop);
        maker.End();
        return true;
    } catch (const MessageFileError& error) {
        Fuzz::Require(&error.File() == &file);
    } catch (const SkipMessageFile&) {
        maker.ReleaseAll();
        return true;
    } catch (const InvalidMIMEData&) {
    } catch (const DebuggableException&) {
        // Malformed header values (periods, versions) fail the file as the pool's loop does.
    }
    maker.ReleaseAll();
    return false;
}

void RequireNested(ContentAdviceList& list) {
    for (std::uint32_t i = 0; i < list.Count(); ++i) {
        const MessageLocation& entry = list[i];
        const std::uint32_t distance = entry.ParentDistance();
        Fuzz::Require(distance <= i);
        if (distance == 0) continue;
        const MessageLocation& parent = list[i - distance];
        Fuzz::Require(&parent.File() == &entry.File());
        Fuzz::Require(parent.Start() <= entry.Start());
        Fuzz::Require(entry.GetRange().end <= parent.GetRange().end);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    world.folder.Write(data, size);
    ContentAdviceList& list = ContentAdviceList::TheAdviceList();
    auto file =
        std::make_unique<MessageFile>(world.site, FileLocation(StdToUTF8Ref(world.folder.file)));
    file->SetFileMissing(false);
    {
        MergeBackgroundReceiver merge(list);
        if (ReadThrough(merge, *file)) {
            RequireNested(list);
            ResumeState resume;
            EasyBackgroundReceiver background(list, resume);
            EasyBackgroundReceiver::ResetEvaluationTimes(TimeInterval::Zero(), TimeInterval(1),
                                                         TimeInterval::Zero());
            if (!ReadThrough(background, *file)) list.Problematic(*file, true);
            RequireNested(list);
        } else {
            list.Problematic(*file, true);
        }
    }
    file->SetFileMissing(false);
    list.Problematic(*file, true);
    Fuzz::Require(list.Count() == 0);
    file.reset();
    return 0;
}
