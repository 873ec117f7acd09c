# Octave MEX files, built by mkoctfile from the plug-in's entry source and the gateway source
# (both see Octave's mex.h), linked with the plug-in's static libraries. Output: build/mex/NAME.mex.
set(ESTIM_MEX_DIR ${CMAKE_BINARY_DIR}/mex)
set(ESTIM_OCTAVE_FOUND FALSE)
if(ESTIM_OCTAVE)
  find_program(MKOCTFILE_EXECUTABLE mkoctfile)
  find_program(OCTAVE_CLI_EXECUTABLE octave-cli)
  if(MKOCTFILE_EXECUTABLE AND OCTAVE_CLI_EXECUTABLE)
    set(ESTIM_OCTAVE_FOUND TRUE)
  endif()
endif()

# add_octave_mex(NAME estim_a SOURCES estim_a/estim_a_mex.cpp LIBRARIES estim_a_lib estim_core)
# NO_GATEWAY: the entry source has its own mexFunction and needs no gateway/mex_gateway.cpp.
function(add_octave_mex)
  cmake_parse_arguments(ARG "NO_GATEWAY" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ESTIM_OCTAVE_FOUND)
    return()
  endif()
  set(out ${ESTIM_MEX_DIR}/${ARG_NAME}.mex)
  set(srcs)
  foreach(s IN LISTS ARG_SOURCES)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/${s})
  endforeach()
  if(NOT ARG_NO_GATEWAY)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/gateway/mex_gateway.cpp)
  endif()
  set(libs)
  foreach(l IN LISTS ARG_LIBRARIES)
    list(APPEND libs $<TARGET_FILE:${l}>)
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ESTIM_MEX_DIR}/obj_${ARG_NAME}
    COMMAND ${CMAKE_COMMAND} -E chdir ${ESTIM_MEX_DIR}/obj_${ARG_NAME}
            ${CMAKE_COMMAND} -E env "CXXFLAGS=-std=c++20 -O2 -fPIC -ffp-contract=off"
            ${MKOCTFILE_EXECUTABLE} --mex -I${CMAKE_SOURCE_DIR} -o ${out} ${srcs} ${libs}
    DEPENDS ${srcs} ${ARG_LIBRARIES} ${CMAKE_SOURCE_DIR}/gateway/mex_gateway.h ${CMAKE_SOURCE_DIR}/gateway/batch.h
    COMMENT "mkoctfile --mex ${ARG_NAME}.mex"
    VERBATIM)
  add_custom_target(${ARG_NAME}_mex ALL DEPENDS ${out})
endfunction()

# add_octave_test(NAME test_name SCRIPT tests/octave/x.m DEPENDS estim_a_mex ...)
# Runs the script in octave-cli with build/mex, matlab/, tests/octave/common and the script's folder
# on the path, and ESTIM_BUILD_DIR set to the build tree; a failed check (an error) fails the test.
function(add_octave_test)
  cmake_parse_arguments(ARG "" "NAME;SCRIPT" "DEPENDS" ${ARGN})
  if(NOT ESTIM_OCTAVE_FOUND)
    return()
  endif()
  get_filename_component(dir ${CMAKE_SOURCE_DIR}/${ARG_SCRIPT} DIRECTORY)
  get_filename_component(fn ${ARG_SCRIPT} NAME_WE)
  add_test(NAME ${ARG_NAME}
    COMMAND ${OCTAVE_CLI_EXECUTABLE} --no-gui --norc --quiet
            --eval "addpath('${ESTIM_MEX_DIR}'); addpath('${CMAKE_SOURCE_DIR}/matlab'); addpath('${CMAKE_SOURCE_DIR}/tests/octave/common'); addpath('${dir}'); try, ${fn}; catch err, disp(err.message); exit(1); end; exit(0);")
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS octave TIMEOUT 600
    ENVIRONMENT "ESTIM_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
