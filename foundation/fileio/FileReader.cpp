// The portable file reader forwards its reads to the platform reader.
#include "foundation/fileio/FileReader.h"

FileReader& FileReader::operator>>(Buffer& window) {
    reader_ >> window;
    return *this;
}

FileReader& FileReader::operator>>(Data range) {
    reader_ >> range;
    return *this;
}
