// Readers that call a RepetitiveOperationMonitor before every read: MonitoringDataReader wraps
// any DataReader, MonitoringFileReader is a FileReader. An exception of the monitor leaves the
// read before anything is read. Neither owns its source or monitor.
#pragma once

#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/readers/RepetitiveOperationMonitor.h"
#include "foundation/text/streams/DataReader.h"

#include <cstdint>

class MonitoringDataReader : public DataReader {
public:
    MonitoringDataReader(DataReader& source, const RepetitiveOperationMonitor& monitor)
        : source_(source), monitor_(monitor) {}

    void Reset() override { source_.Reset(); }
    bool Finished() const override { return source_.Finished(); }
    MonitoringDataReader& operator>>(Buffer& window) override;
    MonitoringDataReader& operator>>(Data range) override;

private:
    DataReader& source_;
    const RepetitiveOperationMonitor& monitor_;
};

class MonitoringFileReader : public FileReader {
public:
    MonitoringFileReader(const UnixPlatform::FileReadingPath& path, std::uint64_t offset,
                         const RepetitiveOperationMonitor& monitor)
        : FileReader(path, offset), monitor_(monitor) {}

    MonitoringFileReader& operator>>(Buffer& window) override;
    MonitoringFileReader& operator>>(Data range) override;

private:
    const RepetitiveOperationMonitor& monitor_;
};
