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
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gtest_main
                          pthread)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# project_fuzz(NAME SOURCE CORPUS_DIR DEPS ...): a libFuzzer target when FUZZ is on with
# clang, run as a test for FUZZ_SECONDS; otherwise the same entry point is driven over the
# seed corpus as a plain test, so every build at least replays the seeds.
set(FUZZ_SECONDS 20 CACHE STRING "How long each fuzz target runs as a test in a FUZZ build")
function(project_fuzz name source corpus)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    if(FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_executable(${name} ${source})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support)
        # New inputs go to the first folder: keep them in the build tree, not among the seeds.
        set(found ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
        file(MAKE_DIRECTORY ${found})
        add_test(NAME ${name}
                 COMMAND ${name} -max_total_time=${FUZZ_SECONDS} -rss_limit_mb=1024 ${found} ${corpus})
    else()
        add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support)
        add_test(NAME ${name} COMMAND ${name} ${corpus})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

include(GoogleTest)

# add_child_dirs(): adds every direct subfolder of the current folder that has a
# CMakeLists.txt, in name order.
function(add_child_dirs)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# project_benchmark(NAME SOURCES ... DEPS ...): a Google Benchmark program, built when
# the library is there and run by scripts/bench.sh, never by CTest.
function(project_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT TARGET benchmark::benchmark)
        return()
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

include(Resources)

# project_bundle(NAME VAR SOURCES ... RESOURCES ... PLIST file DEPS ...): the program NAME
# built as the bundle NAME.app at the top of the build folder, its path in the cache
# variable VAR: Contents/MacOS/NAME, Contents/Resources/NAME.rsrc compiled from
# RESOURCES (target NAME_rsrc, lower case), Info.plist configured from PLIST (@ONLY, with
# the caller's variables) and PkgInfo.
function(project_bundle name var)
    cmake_parse_arguments(ARG "" "PLIST" "SOURCES;RESOURCES;DEPS" ${ARGN})
    set(bundle ${CMAKE_BINARY_DIR}/${name}.app)
    set(${var} ${bundle} CACHE INTERNAL "${name}.app")
    string(TOLOWER ${name}_rsrc rsrc_target)

    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bundle}/Contents/MacOS)

    compile_resources(OUTPUT ${bundle}/Contents/Resources/${name}.rsrc
                      SOURCES ${ARG_RESOURCES} TARGET ${rsrc_target})
    add_dependencies(${name} ${rsrc_target})

    configure_file(${ARG_PLIST} ${bundle}/Contents/Info.plist @ONLY)
    file(WRITE ${bundle}/Contents/PkgInfo "APPL????")
endfunction()
