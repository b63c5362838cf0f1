# Writes the built-in table of equivalent-subject certificates (OUTPUT) from a file of Base64 DER
# lines (INPUT), one certificate a line, the two of a pair on consecutive lines. Run with
# cmake -DINPUT=... -DOUTPUT=... -P EquivalentSubjectsTable.cmake.
set(lines "")
if(INPUT AND EXISTS "${INPUT}")
    file(STRINGS "${INPUT}" lines)
endif()
set(text "// Made at build time from ${INPUT}; do not edit.\n")
string(APPEND text "#pragma once\n\nconstexpr const char* equivalentSubjectLines[] = {\n")
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
        string(APPEND text "    \"${line}\",\n")
    endif()
endforeach()
string(APPEND text "    nullptr,\n};\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
