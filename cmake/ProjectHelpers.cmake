# project_warnings: the one place for the warning flags. Four-character codes are written
# as the Mac writes them ('SMPT'), hence -Wno-multichar.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wno-multichar
                       $<$<BOOL:${WERROR}>:-Werror>)

# link_project_warnings(DIR): links project_warnings into every library and program built
# in DIR and the folders below it; the top-level CMakeLists.txt calls it once, last, so
# that no target can be built without the warnings.
function(link_project_warnings dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE" OR type STREQUAL "STATIC_LIBRARY")
            target_link_libraries(${target} PRIVATE project_warnings)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        link_project_warnings(${subdir})
    endforeach()
endfunction()

# project_library(NAME SOURCES ... [DEPS ...]): a static library of the listed sources,
# its folder on the public include path.
function(project_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "project_library(${name}) lists no SOURCES")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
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

# project_benchmark(NAME SOURCES ... DEPS ...): a Google Benchmark program,
# run by scripts/bench.sh, never by CTest.
function(project_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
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
