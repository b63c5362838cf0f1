// The file systems whose files the kernel generates as they are read: the process file system,
// sysfs, the control groups of both versions, debugfs, tracefs, securityfs, configfs, the BPF
// file system, pstore, the EFI variables, the POSIX message queues, binfmt_misc and FUSE's control
// file system, told by the type that statfs gives for the file system holding a file. The sizes their files state (0, none at all, or a page on sysfs) say
// nothing of what a read gives, so a reader takes such a file as one of unknown length and reads
// it to its end.
#pragma once

namespace UnixPlatform {

// Whether the file open at `descriptor` lies on one of the kernel's generated file systems. False
// when the file system cannot be asked (fstatfs fails).
bool OnKernelGeneratedFileSystem(int descriptor) noexcept;

// Whether what is at `path` (following links) lies on the process file system. False when the
// path cannot be looked up.
bool OnProcessFileSystem(const char* path) noexcept;

} // namespace UnixPlatform
