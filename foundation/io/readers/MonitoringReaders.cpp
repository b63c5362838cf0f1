// The monitor's check before each read, then the read itself.
#include "foundation/io/readers/MonitoringReaders.h"

// Each read asks the monitor first and then passes the same argument on, to the wrapped source or
// to the FileReader base.
MonitoringDataReader& MonitoringDataReader::operator>>(Buffer& window) {
    monitor_.CheckOperation();
    source_ >> window;
    return *this;
}

MonitoringDataReader& MonitoringDataReader::operator>>(Data range) {
    monitor_.CheckOperation();
    source_ >> range;
    return *this;
}

MonitoringFileReader& MonitoringFileReader::operator>>(Buffer& window) {
    monitor_.CheckOperation();
    // The qualified name selects the base's read; an unqualified call would re-enter this override
    // endlessly.
    FileReader::operator>>(window);
    return *this;
}

MonitoringFileReader& MonitoringFileReader::operator>>(Data range) {
    monitor_.CheckOperation();
    FileReader::operator>>(range);
    return *this;
}
