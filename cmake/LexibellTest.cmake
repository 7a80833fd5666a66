# lexibell_add_test(NAME SOURCES ... LIBS ... [QTEST])
# One executable per area, registered with CTest. GoogleTest by default; QTEST for Qt Test
# widget tests. Every test runs on the offscreen platform; fixtures in tests/support give each
# test its own temporary LEXIBELL_HOME.
find_package(GTest REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Test)

function(lexibell_add_test name)
    cmake_parse_arguments(ARG "QTEST" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    if(ARG_QTEST)
        target_link_libraries(${name} PRIVATE Qt6::Test)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main Qt6::Core)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        TIMEOUT 600)
endfunction()
