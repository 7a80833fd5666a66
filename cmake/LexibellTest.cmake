# lexibell_add_test(NAME SOURCES ... LIBS ... [QTEST] [X11] [ENV VAR=value ...])
# One executable per area, registered with CTest. GoogleTest by default; QTEST for Qt Test
# widget tests. Every test runs on the offscreen platform, except that X11 runs it on an X server
# of its own (xvfb-run, no window manager) with no session bus; fixtures in tests/support give each
# test its own temporary LEXIBELL_HOME.
# Speech: every test finds the tests' own speech plug-in (tests/speech/plugin, which makes no sound)
# and uses it and no other, so that no test reaches a speech engine installed on the machine. ENV
# adds to the environment or replaces these entries (the last entry of a name wins).
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)

set(LEXIBELL_TEST_PLUGIN_DIR ${CMAKE_BINARY_DIR}/tests/plugins)
# A plug-in folder with nothing in it, for the tests of a system without a speech engine.
set(LEXIBELL_NO_PLUGIN_DIR ${CMAKE_BINARY_DIR}/tests/no-plugins)
file(MAKE_DIRECTORY ${LEXIBELL_NO_PLUGIN_DIR})
# XDG_CACHE_HOME: the ask-now socket's private folder, where a test gives no runtime folder, lies in
# the build tree rather than in the home folder. LSAN_OPTIONS: in a build with the sanitizers, what
# libdbus keeps to the end (tests/lsan.supp) is not reported; the programs the tests start inherit it.
set(LEXIBELL_TEST_ENVIRONMENT
    QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/cache
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    QT_PLUGIN_PATH=${LEXIBELL_TEST_PLUGIN_DIR} LEXIBELL_SPEECH_ENGINE=lexibelltest)

function(lexibell_add_test name)
    cmake_parse_arguments(ARG "QTEST;X11" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    if(ARG_QTEST)
        target_link_libraries(${name} PRIVATE Qt6::Test)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Qt6::Core)
    endif()
    add_dependencies(${name} lexibell_test_speech_plugin)
    if(ARG_X11)
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${LEXIBELL_TEST_ENVIRONMENT};QT_QPA_PLATFORM=xcb;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent;${ARG_ENV}"
            TIMEOUT 600)
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${LEXIBELL_TEST_ENVIRONMENT};${ARG_ENV}"
            TIMEOUT 600)
    endif()
endfunction()
