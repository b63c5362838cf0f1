// The portable file writer forwards to the platform writer.
#include "foundation/io/fileio/FileWriter.h"

FileWriter& FileWriter::operator<<(ConstData bytes) {
    writer_ << bytes;
    return *this;
}

FileWriter& FileWriter::operator<<(const UStringRef<UTF8>& text) {
    return *this << ConstData(text.begin(), text.begin() + text.SizeInUnits());
}
