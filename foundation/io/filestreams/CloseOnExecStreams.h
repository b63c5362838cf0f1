// Input and output file streams whose descriptors are opened close-on-exec, which std::ifstream
// and std::ofstream cannot ask for: a program that another thread of the process starts while
// such a file is open does not inherit it. They read and write bytes as they stand (there is no
// text mode on this system) and are used as those streams are. They open as the file layer's
// reading and writing paths do (UnixFileWritingPath.h: OpenPath): a link is followed only when it
// is trusted, only a regular file is opened and nothing is waited on, and an output file that
// shares its content with another name, or is no regular file, is replaced by a new one:
//
//     CloseOnExecInputFile in(path);
//     if (!in) ...;                       // errno tells why it did not open
//     std::getline(in, line);
//
//     CloseOnExecOutputFile out(path);    // created (0666 less the umask) or emptied
//     out << text;
//     out.close();
//     if (!out) ...;
#pragma once

#include <ext/stdio_filebuf.h>

#include <filesystem>
#include <istream>
#include <ostream>

class CloseOnExecInputFile : public std::istream {
public:
    explicit CloseOnExecInputFile(const std::filesystem::path& path);
    CloseOnExecInputFile(const CloseOnExecInputFile&) = delete;
    CloseOnExecInputFile& operator=(const CloseOnExecInputFile&) = delete;

private:
    int openError_ = 0;
    __gnu_cxx::stdio_filebuf<char> buffer_;
};

class CloseOnExecOutputFile : public std::ostream {
public:
    explicit CloseOnExecOutputFile(const std::filesystem::path& path);
    CloseOnExecOutputFile(const CloseOnExecOutputFile&) = delete;
    CloseOnExecOutputFile& operator=(const CloseOnExecOutputFile&) = delete;

    // Writes out what is buffered and closes the file; a failure sets failbit.
    void close();

private:
    int openError_ = 0;
    __gnu_cxx::stdio_filebuf<char> buffer_;
};
