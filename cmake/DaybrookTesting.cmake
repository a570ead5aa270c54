# daybrook_add_test(NAME <name> SOURCES ... LIBS ... [QT] [SERVER] [TIMEOUT s] [LABELS ...])
# One test executable, registered with ctest. Every test has a timeout so that a missed
# dialog fails instead of hanging; Qt tests run on the offscreen platform. SERVER tests run
# with the private PostgreSQL server of the run (daybrook_add_test_server).
function(daybrook_add_test)
    cmake_parse_arguments(T "QT;SERVER" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} Qt6::Test Qt6::Widgets)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    else()
        target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DAYBROOK_BIN=${CMAKE_BINARY_DIR}/bin;DAYBROOK_SOURCE=${CMAKE_SOURCE_DIR};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;DAYBROOK_PG_STATE=${DAYBROOK_PG_STATE}")
    if(T_SERVER)
        set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED pg_server)
    endif()
endfunction()

# The private PostgreSQL server of a test run: one for the whole run, started before the
# first SERVER test and stopped after the last, whether the tests passed or not.
set(DAYBROOK_PG_STATE ${CMAKE_BINARY_DIR}/pg_server.state)
function(daybrook_add_test_server)
    set(script ${CMAKE_SOURCE_DIR}/tests/pg/pg_server.sh)
    add_test(NAME pg_server_start COMMAND ${script} start ${DAYBROOK_PG_STATE})
    add_test(NAME pg_server_stop COMMAND ${script} stop ${DAYBROOK_PG_STATE})
    set_tests_properties(pg_server_start PROPERTIES FIXTURES_SETUP pg_server TIMEOUT 120)
    set_tests_properties(pg_server_stop PROPERTIES FIXTURES_CLEANUP pg_server TIMEOUT 120)
endfunction()
