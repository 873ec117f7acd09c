# Runs the table generator and compares its output with the committed header, or, with
# -DREGENERATE=ON, replaces the committed header by it.
execute_process(COMMAND ${GENERATOR} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "table generator failed: ${rc}")
endif()
if(REGENERATE)
  file(COPY_FILE ${OUTPUT} ${COMMITTED} ONLY_IF_DIFFERENT)
  message(STATUS "${COMMITTED} regenerated")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from the generator's output ${OUTPUT}; regenerate it with:\n"
                      "  cmake --build ${BUILD_DIR} --target regenerate_lns_tables")
endif()
