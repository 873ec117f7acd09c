# Included at the top-level project() of the Windows cross build (CMAKE_PROJECT_TOP_LEVEL_INCLUDES).
# There is no GoogleTest for the target in the cross sysroot: find_package(GTest) is answered by
# building Debian's GoogleTest sources (/usr/src/googletest) with the cross compiler, from that
# local folder only.
set(ESTIM_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources built into the cross build")

macro(estim_cross_provide_dependency method package)
  if("${package}" STREQUAL "GTest" AND NOT TARGET GTest::gtest)
    if(NOT EXISTS ${ESTIM_GTEST_SOURCE_DIR}/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest sources not found in ${ESTIM_GTEST_SOURCE_DIR} (Debian package libgtest-dev)")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${ESTIM_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
    set(GTest_FOUND TRUE)
    set(GTEST_FOUND TRUE)
  elseif("${package}" STREQUAL "GTest")
    set(GTest_FOUND TRUE)
    set(GTEST_FOUND TRUE)
  endif()
endmacro()
cmake_language(SET_DEPENDENCY_PROVIDER estim_cross_provide_dependency SUPPORTED_METHODS FIND_PACKAGE)

# Tests run through wine_run.sh, which keeps Wine's services off the streams ctest captures.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR -1 ESTIM_WINE64_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${ESTIM_WINE64_LOADER}
      ${CMAKE_BINARY_DIR}/wineprefix)
endif()

# gtest_discover_tests lists the tests when ctest runs, under the emulator, not at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST CACHE STRING "")

# Tests of this folder need the native build's results, so they exist in the cross build only.
set(ESTIM_WINDOWS_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})
cmake_language(DEFER CALL include ${ESTIM_WINDOWS_TESTS_DIR}/windows_tests.cmake)
