// The analysis processor: results built in memory and compared with the saved results file
// before anything is written, so that an unchanged analysis causes no file write.
#include "agent/sites/advice/AnalysisProcessor.h"

#include "agent/sites/Site.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/UnixFileItem.h"

#include <array>
#include <cerrno>
#include <cstring>

AnalysisProcessor::AnalysisProcessor(std::uint64_t id, Site* site, InspectorContext* context)
    : AnalysisProcessor(id, site->DataFolder(), context) {}

AnalysisProcessor::AnalysisProcessor(std::uint64_t id, const FileLocation& dataFolder,
                                     InspectorContext* context)
    : tempPath(ResultsLocation(dataFolder, id, cAnalysisTempExtension)),
      resultsPath(ResultsLocation(dataFolder, id, cAnalysisExtension)),
      memoryFile(tempPath, cMemoryCapacity), closer(memoryFile),
      asker(BackgroundServices::Current().MakeQidAsker(closer, context, cMaximumAnswerLength)),
      receiver(closer, *asker) {
    closer.Start(0);
    receiver.Start(0);
}

FileLocation AnalysisProcessor::ResultsLocation(const FileLocation& dataFolder, std::uint64_t id,
                                                std::string_view extension) {
    const std::string name = "__" + std::to_string(id) + std::string(extension);
    return dataFolder.Child(StdToUTF8Ref(name));
}

bool AnalysisProcessor::SameAsSaved() {
    UnixPlatform::FileItem saved;
    const int error = saved.Lookup(resultsPath);
    if (error == ENOENT) return false;
    saved.HandleGetError(error, false);
    if (saved.Info().Size() != memoryFile.Length()) return false;
    FileReadingPath path(resultsPath, false);
    FileReader reader(path, 0);
    std::array<std::uint8_t, 4096> fromFile, fromMemory;
    while (!reader.Finished()) {
        Buffer fileWindow(Data(fromFile.data(), fromFile.data() + fromFile.size()));
        reader >> fileWindow;
        const std::uint32_t count =
            static_cast<std::uint32_t>(fileWindow.Cursor() - fromFile.data());
        if (count == 0) break;
        std::uint32_t taken = 0;
        while (taken < count) {
            if (memoryFile.Finished()) return false;
            Buffer memoryWindow(Data(fromMemory.data() + taken, fromMemory.data() + count));
            memoryFile >> memoryWindow;
            taken = static_cast<std::uint32_t>(memoryWindow.Cursor() - fromMemory.data());
        }
        if (std::memcmp(fromFile.data(), fromMemory.data(), count) != 0) return false;
    }
    return memoryFile.Finished();
}

bool AnalysisProcessor::SaveDifferentResults() {
    memoryFile.Start();
    if (memoryFile.Length() == 0) {
        UnixPlatform::FileItem saved;
        const int error = saved.Lookup(resultsPath);
        if (error == ENOENT) return false;
        saved.HandleGetError(error, false);
    } else if (SameAsSaved()) {
        return false;
    }
    memoryFile.WriteToFile();
    return true;
}

std::string AnalysisProcessor::ResultsText() {
    std::string text;
    memoryFile.Start();
    std::array<std::uint8_t, 4096> chunk;
    while (memoryFile.Unfinished()) {
        Buffer window(Data(chunk.data(), chunk.data() + chunk.size()));
        memoryFile >> window;
        const auto count = static_cast<std::size_t>(window.Cursor() - chunk.data());
        if (count == 0) break;
        text.append(reinterpret_cast<const char*>(chunk.data()), count);
    }
    return text;
}
