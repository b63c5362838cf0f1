# The code layout of the programs in builds that are optimised and without sanitizers (the
# release preset: what ships). A short program such as ovk spends much of its life mapping its
# code and data in, a page fault for every window of the file it touches, and an idle agent keeps
# every window it ever touched resident. Three options of the compiler and the linker make both
# smaller:
#   - every function and object in a section of its own (-ffunction-sections, -fdata-sections),
#     so that the linker drops what nothing references (--gc-sections) and can place each
#     function where it is told;
#   - the functions that the programs run placed together at the start of their code
#     (--symbol-ordering-file with cmake/hot-functions.txt, made from profiles of ovk answering
#     and of the agent starting and at rest by scripts/hot-functions.py): the start-up and the
#     idle loop touch a few megabytes of code in one run instead of windows all over the file.
#     A name the file lists that a program does not define is passed over, so that a list made
#     before a change still serves (functions added since are placed after the listed ones), but
#     less well than it seems: the kernel maps a program's pages some 64 KiB at a time around
#     each page touched, so every function run that the list lacks keeps a window of its own
#     resident (a hundred new ones made an idle agent 1.3 MB larger); make it again when what the
#     programs run at start-up or at rest changes;
#   - the unwind records (.eh_frame) and their language data (.gcc_except_table) put in the order
#     of the code once the program is linked (scripts/sort-unwind-tables.py, as the linker's
#     launcher): the linker leaves them in the order of the object files, so that those of the
#     functions that run lie all over the sections, and each exception thrown keeps windows of
#     them resident; in the order of the code they lie together at the front, as the functions
#     do. Needs Python 3; without it they stay as linked;
#   - the relative relocations packed (DT_RELR): a table of some kilobytes instead of hundreds,
#     read at every start. The C library runs such a program only when it names the library's
#     version GLIBC_ABI_DT_RELR, which this linker does not add itself: each program links the
#     reference of cmake/relr-marker.c. Used only where a program linked so runs here (a check at
#     configure time), since an older C library refuses it.
# The debug, sanitizer and fuzz builds keep the plain layout: their programs are built to be
# tested, and their link stays as it is.
option(ZEL_CODE_LAYOUT "Lay out the programs' code for start-up and resident memory (optimised builds)" ON)

function(zel_code_layout)
    if(NOT ZEL_CODE_LAYOUT OR NOT ZEL_LLD_PROGRAM OR ZEL_SANITIZE OR ZEL_FUZZ
       OR CMAKE_BUILD_TYPE STREQUAL "Debug" OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
        return()
    endif()
    add_compile_options(-ffunction-sections -fdata-sections)
    set(order "${PROJECT_SOURCE_DIR}/cmake/hot-functions.txt")
    set(flags "-Wl,--gc-sections -Wl,--symbol-ordering-file=${order} -Wl,--no-warn-symbol-ordering")

    set(folder "${PROJECT_BINARY_DIR}/code-layout")
    file(MAKE_DIRECTORY "${folder}")
    set(marker "${folder}/relr-marker.o")
    execute_process(
        COMMAND "${CMAKE_C_COMPILER}" -O2 -fPIE -c "${PROJECT_SOURCE_DIR}/cmake/relr-marker.c"
                -o "${marker}"
        RESULT_VARIABLE compiled OUTPUT_QUIET ERROR_QUIET)
    if(compiled EQUAL 0)
        file(WRITE "${folder}/probe.c" "static int value = 7;\nint* const pointer = &value;\n"
                                       "int main(void) { return *pointer == 7 ? 0 : 1; }\n")
        try_run(ran built "${folder}/probe" "${folder}/probe.c"
            LINK_OPTIONS -fuse-ld=lld -pie -Wl,--pack-dyn-relocs=relr
            LINK_LIBRARIES "${marker}")
        if(built AND ran EQUAL 0)
            string(APPEND flags " -Wl,--pack-dyn-relocs=relr ${marker}")
        endif()
    endif()
    set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${flags}" PARENT_SCOPE)
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_Interpreter_FOUND)
        set(CMAKE_CXX_LINKER_LAUNCHER "${Python3_EXECUTABLE}"
            "${PROJECT_SOURCE_DIR}/scripts/sort-unwind-tables.py" "--" PARENT_SCOPE)
    endif()
    # Once the whole tree is read: every program is linked again when the list or the sorting
    # of the unwind records changes.
    set(depends "${order}" "${PROJECT_SOURCE_DIR}/scripts/sort-unwind-tables.py")
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
        CALL zel_code_layout_link_depends [[${PROJECT_SOURCE_DIR}]] [[${depends}]])")
endfunction()

# Adds the files `order` lists to the link dependencies of every program defined in `directory`
# and below it.
function(zel_code_layout_link_depends directory order)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${order}")
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        zel_code_layout_link_depends("${subdirectory}" "${order}")
    endforeach()
endfunction()

zel_code_layout()
