// What an unprivileged local user (uid 4242, through setpriv) does in the tests of programs that
// run as root: swap a regular file and a named pipe, or links to files of other kinds, at a path
// that the program reads.
#pragma once

namespace Testing {

// The path of setpriv, which the script below needs.
inline constexpr const char* setprivPath = "/usr/bin/setpriv";

// A shell script, FOLDER its one argument: in FOLDER, uid 4242 puts a regular file at "a", says
// "ready" (an empty file of that name), then renames a new regular file and a new named pipe onto
// "a" in turn until a file "stop" appears, ending on the pipe. It works from inside FOLDER, which
// the user must own, as it may not pass the test's own folders on the way there.
inline constexpr const char* fileAndPipeSwapScript =
    "cd \"$1\" || exit 1\n"
    "exec /usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /bin/sh -c '\n"
    "  echo x > a && : > ready || exit 1\n"
    "  while [ ! -e stop ]; do\n"
    "    echo x > f && mv -f f a\n"
    "    mkfifo p && mv -f p a\n"
    "  done 2>/dev/null\n"
    "'\n";

// A shell script, FOLDER, PIPE and NODE its arguments: as above, uid 4242 puts a regular file at
// "a" in FOLDER and says "ready", then renames a new regular file, a new symbolic link to PIPE and
// one to NODE (absolute paths of files the user need not own) onto "a" in turn until "stop"
// appears.
inline constexpr const char* fileAndLinksSwapScript =
    "cd \"$1\" || exit 1\n"
    "exec /usr/bin/setpriv --reuid 4242 --regid 4242 --clear-groups /bin/sh -c '\n"
    "  echo x > a && : > ready || exit 1\n"
    "  while [ ! -e stop ]; do\n"
    "    echo x > f && mv -f f a\n"
    "    ln -s \"$0\" p && mv -f p a\n"
    "    ln -s \"$1\" n && mv -f n a\n"
    "  done 2>/dev/null\n"
    "' \"$2\" \"$3\"\n";

} // namespace Testing
