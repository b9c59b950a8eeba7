# project_library(NAME DIR [DEPS ...]): a static library of every source under DIR.
function(project_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# project_test(NAME SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
function(project_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main pthread)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# project_fuzz(NAME SOURCE CORPUS_DIR DEPS ...): a libFuzzer target when FUZZ is on with
# clang; otherwise the same entry point is driven over the seed corpus as a plain test,
# so every build at least replays the seeds.
function(project_fuzz name source corpus)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    if(FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_executable(${name} ${source})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS})
        add_test(NAME ${name}
                 COMMAND ${name} -max_total_time=20 -rss_limit_mb=1024 ${corpus})
    else()
        add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS})
        add_test(NAME ${name} COMMAND ${name} ${corpus})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

include(GoogleTest)
