/* A reference to the C library's version GLIBC_ABI_DT_RELR, linked into every program whose
 * relative relocations are packed (cmake/ZelCodeLayout.cmake): the loader runs a program with
 * packed relocations only when it names that version among the ones it needs, and this linker
 * names it only for a symbol of that version that the program uses. The C library defines the
 * version's own symbol; the program never reads it. */
extern const char GLIBC_ABI_DT_RELR[] __attribute__((weak));
const void* const zel_relr_version_reference __attribute__((used, retain)) = GLIBC_ABI_DT_RELR;
