# Helpers shared by every folder's CMakeLists.txt.
#
# zel_add_tests(NAME name SOURCES ... LIBS ...)
#   One GoogleTest executable for a folder's tests/ directory, registered with CTest.
#   ZEL_TEST_DATA_DIR names that folder's tests/data fixtures, relative to the source tree
#   (Testing::SourcePath makes it whole).
#
#   Starting a process under the sanitizers costs more than most tests take, so CTest runs each
#   executable as ZEL_TEST_SHARDS processes (GoogleTest's own sharding splits the tests among
#   them): name.1-of-4 .. name.4-of-4. A failing test is named in its shard's output, a shard that
#   hangs is stopped by its time-out with the test it was running last in its output. The tests
#   of one executable therefore leave the process as they found it (the environment, the locale,
#   the working folder, process-wide settings), so that they pass in any order in one process.
#   With ZEL_TEST_EACH_CASE every test is a CTest test of its own, run in a process of its own,
#   so that `ctest -R Suite.Test` picks one out.
#   COST seconds: about how long the executable's longest shard runs. CTest starts the costliest
#   tests first when it has no timings of its own yet (a fresh build tree, as CI's), so that the
#   long ones do not come last and hold up the end of the run.
#   SHARDS n: this executable's number of shards instead of ZEL_TEST_SHARDS, for one whose tests
#   mostly wait (on programs it starts, on their timers): more of them wait side by side, and its
#   longest shard, which ends the whole run, is shorter.
#   Each shard takes a slot of one of two kinds of the test presets' resources
#   (cmake/test-resources.json): a program test's shard a "waiting" one, any other a "working"
#   one. Program tests spend most of their time waiting on the programs they start, the others
#   mostly compute: CTest runs up to sixteen program shards side by side with up to four others,
#   so that the long program shards start at once without holding every slot (those others
#   fill the processors meanwhile) and the computing shards do not crowd a small machine's
#   processors until tests that time their programs miss their deadlines. A plain `ctest`
#   without the presets' resource file runs them by its -j alone.
#   PROGRAM: the executable's tests run built programs end to end (the agent against the loopback
#   relay, the X programs under a test's own X server), for seconds to minutes each. It is built
#   and run only where ZEL_RUN_PROGRAM_TESTS is on; elsewhere its target stays out of the default
#   build (EXCLUDE_FROM_ALL), so that the tree's target graph and its layer check still hold it.
#   Where it is built, each of its files is compiled on its own, outside the unity batches, which
#   finds a file that builds only after another one of its batch, as the release tree's builds of
#   single files do for every other test file.
#   PROGRAM EVERY_TREE: program tests built and run in every tree, ZEL_RUN_PROGRAM_TESTS or not:
#   those that measure what only the shipped build shows, such as what the agent's allocator
#   gives back, which the sanitizers' allocator of the debug build replaces.

set(ZEL_TEST_SHARDS 4 CACHE STRING "Processes each test executable runs as under CTest")
option(ZEL_TEST_EACH_CASE "Register each GoogleTest test as a CTest test of its own" OFF)
set(ZEL_TEST_TIMEOUT 900 CACHE STRING "Seconds one CTest test (one shard) may run")
set(zel_test_environment "TZ=UTC;LC_ALL=C.UTF-8")
# ZEL_RUN_PROGRAM_TESTS: whether CTest runs the program tests (PROGRAM) of this tree. They take
# most of a whole test run, and one tree proves what the other would: CI runs them in the debug
# tree alone (the release preset turns this off), where the programs run under AddressSanitizer
# and UndefinedBehaviorSanitizer, so that a memory or undefined-behaviour fault that a run of the
# program meets stops it there, which the release build would pass over. A tree that does not run
# them does not build them either (unless asked for by name); the release tree runs the unit tests of the same folders, and
# what ships, the release programs, runs end to end in CI through the README's check (the agent
# registering, gathering, downloading, running and reporting an action).
option(ZEL_RUN_PROGRAM_TESTS "Run the program tests (zel_add_tests PROGRAM) under CTest" ON)
# ZEL_TEST_CODE_OPTIONS: compile options of the test programs' own files (and of their precompiled
# header) only, after the build type's. The release preset compiles them with -O1, a fifth less
# than -O2 costs them, while the libraries they test keep the release flags: the code under test
# is optimised as shipped, and the test files stay optimised enough for the warnings that need it.
# It leaves out their debug information too (-g0): the release tree only runs them, and a failing
# test names its own file and line.
set(ZEL_TEST_CODE_OPTIONS "" CACHE STRING "Compile options of the test programs' own files")

# Precompiled headers (ZEL_PCH, on in both presets): the standard headers that most files include
# are compiled once for the whole tree, and once more with GoogleTest for the tests; every library
# and test executable reuses one of the two. A precompiled header holds the absolute paths of the
# checkout it was made in, so that ccache, which hashes the headers a file includes, would find
# none of one checkout's results in another (CI's fresh clone after a developer's build, a second
# clone). Each header's own compile therefore goes through cmake/pch-checksum.py, which writes a
# checksum of its inputs beside it with those paths taken out, and ccache hashes that instead
# (CCACHE_PCH_EXTSUM in the top-level CMakeLists.txt). With clang, the files name the header with
# the compiler's plain -include, whose path ccache makes relative to the checkout, where CMake's
# own form passes it through -Xclang, which ccache leaves absolute; and the header holds no time
# stamps (-fno-pch-timestamp), so that one restored from the cache is not taken for an old one.
# Precompiled headers would hide a file that uses one of those headers without including it: the
# layer check scans every file for that (scripts/standard_includes.py), and the release preset
# compiles each file on its own (no unity batches), which finds a missing include of anything else.
option(ZEL_PCH "Reuse two precompiled headers across all libraries and tests" OFF)
if(ZEL_PCH)
    find_program(ZEL_PCH_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
endif()
if(ZEL_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The driver's -include finds <header>.pch beside the header and loads it (-Winvalid-pch, and
    # -Werror where set, turn a header it cannot use into an error).
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
    list(PREPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()
set(zel_pch_standard
    <algorithm> <array> <cstddef> <cstdint> <cstdlib> <cstring> <functional> <limits> <memory>
    <map> <optional> <stdexcept> <string> <string_view> <utility> <vector>)
set(zel_pch_tests ${zel_pch_standard}
    <atomic> <chrono> <filesystem> <fstream> <thread> <gtest/gtest.h>)

# zel_use_pch(target KIND)
#   Lets `target` reuse the precompiled header of its KIND (standard or tests), made by a library of
#   its own with the options every target shares. Applied when the whole tree is read, so that a
#   target made position-independent afterwards (a header compiled without -fPIC does not fit it)
#   keeps compiling its headers itself.
function(zel_use_pch target kind)
    if(ZEL_PCH)
        # A deferred call's arguments are read when it runs: put the values in now.
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
            CALL zel_apply_pch [[${target}]] [[${kind}]])")
    endif()
endfunction()

function(zel_apply_pch target kind)
    get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
    if(pic)
        return()
    endif()
    set(pch zel_pch_${kind})
    if(NOT TARGET ${pch})
        set(source "${PROJECT_BINARY_DIR}/pch/${pch}.cpp")
        file(WRITE "${source}" "// The precompiled headers' own translation unit.\n")
        add_library(${pch} STATIC "${source}")
        target_precompile_headers(${pch} PRIVATE ${zel_pch_${kind}})
        # Runs in the top-level folder, whose compiler launcher (ccache) it wraps.
        set_target_properties(${pch} PROPERTIES CXX_COMPILER_LAUNCHER
            "${ZEL_PCH_PYTHON3};${PROJECT_SOURCE_DIR}/cmake/pch-checksum.py;${PROJECT_SOURCE_DIR};${PROJECT_BINARY_DIR};--;${CMAKE_CXX_COMPILER_LAUNCHER}")
        if(kind STREQUAL "tests")
            target_link_libraries(${pch} PRIVATE GTest::gtest)
            target_compile_options(${pch} PRIVATE ${ZEL_TEST_CODE_OPTIONS})
        endif()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# zel_source_relative(OUT path) and zel_build_relative(OUT path)
#   `path`, a file of the source or of the build tree (or a generator expression such as
#   $<TARGET_FILE:...>), relative to the root of its tree, for a definition that a test makes whole
#   with Testing::SourcePath or Testing::BuildPath (testing/SourceTree.h). Compile commands then
#   hold no path of the checkout, so that a second checkout reuses the first one's cached objects.
function(zel_source_relative out path)
    set(${out} "$<PATH:RELATIVE_PATH,${path},${PROJECT_SOURCE_DIR}>" PARENT_SCOPE)
endfunction()
function(zel_build_relative out path)
    set(${out} "$<PATH:RELATIVE_PATH,${path},${PROJECT_BINARY_DIR}>" PARENT_SCOPE)
endfunction()

# zel_tree_path_definitions(target [BUILD NAME path ...] [SOURCE NAME path ...])
#   Private definitions NAME="path" of `target`, each path made relative to the root of its tree
#   as zel_build_relative and zel_source_relative make it.
function(zel_tree_path_definitions target)
    set(tree "")
    set(name "")
    foreach(item IN LISTS ARGN)
        if(item STREQUAL "BUILD" OR item STREQUAL "SOURCE")
            set(tree "${item}")
        elseif(tree STREQUAL "")
            message(FATAL_ERROR "zel_tree_path_definitions: BUILD or SOURCE before ${item}")
        elseif(name STREQUAL "")
            set(name "${item}")
        else()
            if(tree STREQUAL "BUILD")
                zel_build_relative(relative "${item}")
            else()
                zel_source_relative(relative "${item}")
            endif()
            target_compile_definitions(${target} PRIVATE ${name}="${relative}")
            set(name "")
        endif()
    endforeach()
    if(NOT name STREQUAL "")
        message(FATAL_ERROR "zel_tree_path_definitions: no path for ${name}")
    endif()
endfunction()

function(zel_add_tests)
    if(NOT ZEL_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "PROGRAM;EVERY_TREE" "NAME;COST;SHARDS" "SOURCES;LIBS" ${ARGN})
    set(left_out FALSE)
    if(ARG_PROGRAM AND NOT ZEL_RUN_PROGRAM_TESTS AND NOT ARG_EVERY_TREE)
        set(left_out TRUE)
    endif()
    set(exclude "")
    if(left_out)
        set(exclude EXCLUDE_FROM_ALL)
    endif()
    add_executable(${ARG_NAME} ${exclude} ${ARG_SOURCES})
    if(ARG_PROGRAM)
        set_target_properties(${ARG_NAME} PROPERTIES UNITY_BUILD OFF)
    endif()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} zel_testing GTest::gmock GTest::gtest_main)
    zel_source_relative(data "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    target_compile_definitions(${ARG_NAME} PRIVATE ZEL_TEST_DATA_DIR="${data}")
    target_compile_options(${ARG_NAME} PRIVATE ${ZEL_TEST_CODE_OPTIONS})
    zel_use_pch(${ARG_NAME} tests)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 with optimisation reports out-of-bounds copies inside the standard library's
        # inlined string concatenation (std::string(80, 'a') + "tail"), which tests write
        # everywhere: known false positives of that compiler, not faults of the tests.
        target_compile_options(${ARG_NAME} PRIVATE
            -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
    if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # A unity batch includes each test file, and GCC then takes a test's fixture in the file's
        # anonymous namespace for one declared in a header. Builds of single files keep the check.
        target_compile_options(${ARG_NAME} PRIVATE -Wno-subobject-linkage)
    endif()
    set(slot working)
    if(ARG_PROGRAM)
        set(slot waiting)
    endif()
    if(left_out)
        return()
    endif()
    if(ZEL_TEST_EACH_CASE)
        gtest_discover_tests(${ARG_NAME}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "${zel_test_environment}" RESOURCE_GROUPS "${slot}:1")
        return()
    endif()
    set(shards ${ZEL_TEST_SHARDS})
    if(ARG_SHARDS)
        set(shards ${ARG_SHARDS})
    endif()
    foreach(index RANGE 1 ${shards})
        set(test "${ARG_NAME}.${index}-of-${shards}")
        math(EXPR shard "${index} - 1")
        add_test(NAME "${test}" COMMAND ${ARG_NAME})
        set_tests_properties("${test}" PROPERTIES
            TIMEOUT ${ZEL_TEST_TIMEOUT}
            RESOURCE_GROUPS "${slot}:1"
            ENVIRONMENT
            "${zel_test_environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
        if(ARG_COST)
            set_tests_properties("${test}" PROPERTIES COST ${ARG_COST})
        endif()
    endforeach()
endfunction()

# zel_add_library(NAME name SOURCES ... DEPS ...)
#   A static library of one folder. Include paths are relative to the project root.
#   A folder whose code is all in headers passes no SOURCES and gets an INTERFACE library.
function(zel_add_library)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
    if(ARG_SOURCES)
        add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
        zel_use_pch(${ARG_NAME} standard)
        target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
    else()
        add_library(${ARG_NAME} INTERFACE)
        target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# zel_add_registering_library(NAME name SOURCES ... DEPS ...)
#   A library whose objects register types and inspectors from static objects. Nothing
#   references those objects, so every program and test that links `name` links the whole
#   archive (`name_objects`); otherwise the linker would drop the registrations. Every such
#   library is an inspector family: it joins the list that zel_link_inspector_families links.
function(zel_add_registering_library)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
    # The family's mark (relevance/engine/registry/InspectorFamilyMark.h), linked with its
    # registrations, so that a program can tell which families it holds.
    set(mark "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_family_mark.cpp")
    file(CONFIGURE OUTPUT "${mark}" CONTENT
        "// The mark of the inspector family ${ARG_NAME}, made by the build.\n#include \"relevance/engine/registry/InspectorFamilyMark.h\"\n\nnamespace {\n\nconst InspectorFamilyMark mark(\"${ARG_NAME}\");\n\n} // namespace\n")
    add_library(${ARG_NAME}_objects STATIC ${ARG_SOURCES} "${mark}")
    zel_use_pch(${ARG_NAME}_objects standard)
    # Each file registers its types from static objects named after their role (the operators,
    # the casts, the comparison), the same names in every file: they cannot share a unity batch.
    set_target_properties(${ARG_NAME}_objects PROPERTIES UNITY_BUILD OFF)
    target_include_directories(${ARG_NAME}_objects PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME}_objects PUBLIC ${ARG_DEPS} relevance_registry)
    add_library(${ARG_NAME} INTERFACE)
    target_link_libraries(${ARG_NAME} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ARG_NAME}_objects>")
    set_property(GLOBAL APPEND PROPERTY ZEL_INSPECTOR_FAMILIES ${ARG_NAME})
endfunction()

# $<LINK_LIBRARY:ZEL_LOADED,library>
#   A shared library that every program linking it must load, although the program calls nothing
#   in it by name: it finds the library's functions in its own global scope at run time (dlsym),
#   as a target system's programs find the same functions in their C library. The toolchain links
#   with --as-needed, which would drop such a library from the program, so it is linked without.
set(CMAKE_LINK_LIBRARY_USING_ZEL_LOADED
    "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_ZEL_LOADED_SUPPORTED TRUE)

# zel_link_inspector_families(target)
#   Links every inspector family defined so far (the folders that define them are added before
#   the programs) into `target`: the query programs answer the whole language.
function(zel_link_inspector_families target)
    get_property(families GLOBAL PROPERTY ZEL_INSPECTOR_FAMILIES)
    target_link_libraries(${target} PRIVATE ${families})
endfunction()

# zel_inspector_family_list(variable)
#   Sets `variable` to the names of the inspector families defined so far, joined by commas: what
#   a program's check of its linked families (MissingInspectorFamilies) expects.
function(zel_inspector_family_list variable)
    get_property(families GLOBAL PROPERTY ZEL_INSPECTOR_FAMILIES)
    list(JOIN families "," joined)
    set(${variable} "${joined}" PARENT_SCOPE)
endfunction()

# zel_install_program(target)
#   Installs the program `target` as the installation lays it out: in bin/ below the install
#   prefix (/opt/ZELClient in the presets), finding the shared libraries of our own in lib/ beside
#   it (component "programs").
function(zel_install_program target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
    install(TARGETS ${target} RUNTIME DESTINATION bin COMPONENT programs)
endfunction()
