include(GoogleTest)

# Fixtures (small MP3 files made by tests/fixtures/make-fixtures.sh) are read from the source tree.
set(LARKSPUR_FIXTURES_DIR ${PROJECT_SOURCE_DIR}/tests/fixtures)

# Adds one test program and lets ctest find its cases:
#   larkspur_add_test(NAME name SOURCES file... [LIBS target...] [MAIN target]
#                     [PROGRAMS target...] [DEFINITIONS NAME=value...]
#                     [TIMEOUT seconds] [DISCOVERY_TIMEOUT seconds])
# Every test links the shared test helpers and knows LARKSPUR_FIXTURES_DIR. MAIN replaces the
# plain GoogleTest main. Each of PROGRAMS is built first and its path is given as
# <NAME>_BINARY, its name in capitals with '-' as '_' (larkspur-reg: LARKSPUR_REG_BINARY).
function(larkspur_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 TEST "" "NAME;MAIN;TIMEOUT;DISCOVERY_TIMEOUT"
                          "SOURCES;LIBS;PROGRAMS;DEFINITIONS")
    if(NOT TEST_NAME OR NOT TEST_SOURCES)
        message(FATAL_ERROR "larkspur_add_test needs NAME and SOURCES")
    endif()
    if(NOT TEST_MAIN)
        set(TEST_MAIN GTest::gtest_main)
    endif()
    add_executable(${TEST_NAME} ${TEST_SOURCES})
    target_link_libraries(${TEST_NAME} PRIVATE ${TEST_LIBS} larkspur_test_support ${TEST_MAIN})
    target_compile_definitions(${TEST_NAME} PRIVATE LARKSPUR_FIXTURES_DIR="${LARKSPUR_FIXTURES_DIR}"
                                                    ${TEST_DEFINITIONS})
    foreach(program IN LISTS TEST_PROGRAMS)
        string(TOUPPER "${program}" macro)
        string(REPLACE "-" "_" macro "${macro}")
        target_compile_definitions(${TEST_NAME} PRIVATE ${macro}_BINARY="$<TARGET_FILE:${program}>")
        add_dependencies(${TEST_NAME} ${program})
    endforeach()
    larkspur_warnings(${TEST_NAME})
    set(discovery)
    if(TEST_DISCOVERY_TIMEOUT)
        list(APPEND discovery DISCOVERY_TIMEOUT ${TEST_DISCOVERY_TIMEOUT})
    endif()
    if(TEST_TIMEOUT)
        list(APPEND discovery PROPERTIES TIMEOUT ${TEST_TIMEOUT})
    endif()
    gtest_discover_tests(${TEST_NAME} ${discovery})
endfunction()
