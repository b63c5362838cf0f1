# The test CA, made once per build tree at build time (RSA 4096 keys take seconds) by
# "zeldeploy ca": the tests sign with it, and the default built-in certificates are its own.
include_guard(GLOBAL)
find_program(ZEL_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(ZEL_TEST_CA_DIR "${CMAKE_BINARY_DIR}/testing/ca" CACHE INTERNAL "The test CA folder")
set(zel_test_ca_deployment "${PROJECT_SOURCE_DIR}/testing/deployment")
# The folder is made anew each time: after a clean, or a change of the generator, the keys left
# without their ca.json would only be refused.
add_custom_command(
    OUTPUT "${ZEL_TEST_CA_DIR}/ca.json"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${ZEL_TEST_CA_DIR}"
    COMMAND "${ZEL_PYTHON3}" "${zel_test_ca_deployment}/zeldeploy" ca "${ZEL_TEST_CA_DIR}"
    DEPENDS "${zel_test_ca_deployment}/deploylib/ca.py"
            "${zel_test_ca_deployment}/deploylib/folders.py"
    COMMENT "Making the test CA in ${ZEL_TEST_CA_DIR}"
    VERBATIM)
add_custom_target(zel_test_ca ALL DEPENDS "${ZEL_TEST_CA_DIR}/ca.json")
