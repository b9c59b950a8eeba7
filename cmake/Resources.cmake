# compile_resources(OUTPUT <dir>/<exe>.rsrc SOURCES a.json b.json [TARGET name]):
# compiles resource sources with tools/rescomp into a resource file at build time. The
# custom target (default <exe>_rsrc) is part of ALL; make a program depend on it when it
# must not run without its resources.
function(compile_resources)
    cmake_parse_arguments(ARG "" "OUTPUT;TARGET" "SOURCES" ${ARGN})
    if(NOT ARG_OUTPUT OR NOT ARG_SOURCES)
        message(FATAL_ERROR "compile_resources needs OUTPUT and SOURCES")
    endif()
    set(sources)
    foreach(src ${ARG_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        list(APPEND sources ${abs})
    endforeach()
    get_filename_component(output ${ARG_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    get_filename_component(outdir ${output} DIRECTORY)
    get_filename_component(stem ${output} NAME_WE)
    if(NOT ARG_TARGET)
        set(ARG_TARGET ${stem}_rsrc)
    endif()
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
        COMMAND rescomp -o ${output} ${sources}
        DEPENDS rescomp ${sources}
        COMMENT "Compiling resources ${stem}.rsrc"
        VERBATIM)
    add_custom_target(${ARG_TARGET} ALL DEPENDS ${output})
endfunction()
