# MATLAB MEX files, built with CMake's FindMatlab when a MATLAB installation is found (otherwise
# this file does nothing and says nothing). Included after the plug-ins' libraries are defined.
# Each MEX file is the plug-in's entry source plus the gateway source (lns_op: its entry source
# only), compiled against MATLAB's mex.h and linked with the plug-in's static libraries, with the
# help text beside it. Extension from MATLAB (mexw64 on 64-bit Windows, mexa64 on Linux,
# mexmaca64/mexmaci64 on macOS). Output: build/matlab_mex/.
option(ESTIM_MATLAB "Build the MATLAB MEX files when MATLAB is found" ON)

set(ESTIM_MATLAB_MEX_DIR ${CMAKE_BINARY_DIR}/matlab_mex)
set(ESTIM_MATLAB_FOUND FALSE)
if(ESTIM_MATLAB AND NOT CMAKE_CROSSCOMPILING)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
  if(Matlab_FOUND)
    set(ESTIM_MATLAB_FOUND TRUE)
    message(STATUS "MATLAB ${Matlab_VERSION_STRING} in ${Matlab_ROOT_DIR}: MEX files (.${Matlab_MEX_EXTENSION}) go to ${ESTIM_MATLAB_MEX_DIR}")
  endif()
endif()

# add_matlab_mex(NAME estim_a [NO_GATEWAY] SOURCES estim_a/estim_a_mex.cpp LIBRARIES estim_a_lib estim_core)
# Target NAME_matlab, file NAME.<mexext>; NO_GATEWAY leaves out gateway/mex_gateway.cpp.
function(add_matlab_mex)
  cmake_parse_arguments(ARG "NO_GATEWAY" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ESTIM_MATLAB_FOUND)
    return()
  endif()
  if(NOT ARG_NO_GATEWAY)
    list(APPEND ARG_SOURCES gateway/mex_gateway.cpp)
  endif()
  set(srcs)
  foreach(s IN LISTS ARG_SOURCES)
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/${s})
  endforeach()
  # The help text, copied beside the MEX file for `help NAME`; a batch entry's is made from the
  # template by matlab/CMakeLists.txt.
  set(help ${CMAKE_SOURCE_DIR}/matlab/mexhelp/${ARG_NAME}.m)
  if(NOT EXISTS ${help})
    set(help ${CMAKE_BINARY_DIR}/matlab/mexhelp/${ARG_NAME}.m)
  endif()
  # matlab_add_mex lists it among the sources; .m would otherwise be compiled as Objective-C.
  set_source_files_properties(${help} PROPERTIES HEADER_FILE_ONLY TRUE)
  # R2017b: the separate-complex C API; MX_COMPAT_32 (mex -compatibleArrayDims): 32-bit signed
  # dimensions, so mxCreateDoubleMatrix is the variant the plug-ins are written against.
  matlab_add_mex(NAME ${ARG_NAME}_matlab SHARED
    SRC ${srcs}
    OUTPUT_NAME ${ARG_NAME}
    DOCUMENTATION ${help}
    LINK_TO ${ARG_LIBRARIES}
    R2017b)
  target_compile_definitions(${ARG_NAME}_matlab PRIVATE MX_COMPAT_32)
  target_include_directories(${ARG_NAME}_matlab PRIVATE ${CMAKE_SOURCE_DIR})
  # $<1:...> keeps multi-configuration generators (Visual Studio) from adding a per-configuration
  # folder: every configuration writes build/matlab_mex/.
  set_target_properties(${ARG_NAME}_matlab PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY $<1:${ESTIM_MATLAB_MEX_DIR}>
    RUNTIME_OUTPUT_DIRECTORY $<1:${ESTIM_MATLAB_MEX_DIR}>
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/matlab_mex_import)
  if(MINGW)
    # The MinGW compiler that MATLAB supports: no runtime DLLs beside the MEX file.
    target_link_options(${ARG_NAME}_matlab PRIVATE -static-libgcc -static-libstdc++)
  endif()
endfunction()

add_matlab_mex(NAME lns_op NO_GATEWAY SOURCES lns_op/lns_op_mex.cpp LIBRARIES estim_core)
add_matlab_mex(NAME estim_arith_op NO_GATEWAY SOURCES arith_op/estim_arith_op_mex.cpp LIBRARIES estim_core)
foreach(plugin estim_a estim_b estim_c)
  add_matlab_mex(NAME ${plugin} SOURCES ${plugin}/${plugin}_mex.cpp LIBRARIES ${plugin}_lib estim_core)
  # The whole-record entry on the same step: NAME_run(T, c{:}, u, y, w).
  add_matlab_mex(NAME ${plugin}_run SOURCES ${plugin}/${plugin}_run_mex.cpp LIBRARIES ${plugin}_lib estim_core)
endforeach()
