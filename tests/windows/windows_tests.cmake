# Windows cross build only, included at the end of the top-level directory by cross_prelude.cmake.
# Checks the conversions, which rest on the C runtime's log and pow, against the results of the
# same code built for the build machine.
if(NOT ESTIM_TESTS OR NOT CMAKE_CROSSCOMPILING)
  return()
endif()

add_executable(lns_conversion_table ${CMAKE_CURRENT_LIST_DIR}/lns_conversion_table.cpp)
target_link_libraries(lns_conversion_table PRIVATE estim_core)
target_compile_options(lns_conversion_table PRIVATE ${ESTIM_WARNINGS})

# The reference table: the same tool and conversion source, compiled for the build machine.
find_program(ESTIM_HOST_CXX NAMES g++ c++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(out_dir ${CMAKE_BINARY_DIR}/tests/windows)
set(native_tool ${out_dir}/lns_conversion_table_native)
set(table ${out_dir}/lns_conversion_reference.bin)
set(native_sources ${CMAKE_CURRENT_LIST_DIR}/lns_conversion_table.cpp ${CMAKE_SOURCE_DIR}/lns/lns_convert.cpp)
add_custom_command(
  OUTPUT ${table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
  COMMAND ${ESTIM_HOST_CXX} -std=c++20 -O3 -DNDEBUG -ffp-contract=off -I${CMAKE_SOURCE_DIR}
          ${native_sources} -o ${native_tool}
  COMMAND ${native_tool} write ${table}
  DEPENDS ${native_sources} ${CMAKE_SOURCE_DIR}/lns/lns_convert.h ${CMAKE_SOURCE_DIR}/lns/lns_word.h
          ${CMAKE_SOURCE_DIR}/lns/lns_int.h
  COMMENT "Native reference table of the LNS conversions"
  VERBATIM)
add_custom_target(lns_conversion_reference ALL DEPENDS ${table})

add_test(NAME windows_lns_conversions COMMAND lns_conversion_table check ${table})
set_tests_properties(windows_lns_conversions PROPERTIES LABELS windows TIMEOUT 300)
