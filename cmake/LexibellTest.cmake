# lexibell_add_test(NAME SOURCES ... LIBS ... [QTEST] [X11])
# One executable per area, registered with CTest. GoogleTest by default; QTEST for Qt Test
# widget tests. Every test runs on the offscreen platform, except that X11 runs it on an X server
# of its own (xvfb-run, no window manager) with no session bus; fixtures in tests/support give each
# test its own temporary LEXIBELL_HOME.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)

function(lexibell_add_test name)
    cmake_parse_arguments(ARG "QTEST;X11" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    if(ARG_QTEST)
        target_link_libraries(${name} PRIVATE Qt6::Test)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Qt6::Core)
    endif()
    if(ARG_X11)
        add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"
            TIMEOUT 600)
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
            TIMEOUT 600)
    endif()
endfunction()
