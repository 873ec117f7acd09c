# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model), static runtime,
# so that the executables run under Wine (or on Windows) without MinGW DLLs beside them.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DESTIM_OCTAVE=OFF -DESTIM_BENCH=OFF
# scripts/test_windows.sh adds the GoogleTest build and runs the tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ESTIM_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ESTIM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ESTIM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ESTIM_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ESTIM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: an .exe needs only the system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine's 64-bit loader, which Debian keeps outside PATH. A private prefix in the
# build tree keeps the user's ~/.wine untouched; no display is needed for console programs.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ESTIM_WINE64 NAMES wine64
    PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine /usr/lib64/wine /opt/wine-stable/bin
    NO_CMAKE_FIND_ROOT_PATH)
  if(ESTIM_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR
      env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
          WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${ESTIM_WINE64}
      CACHE STRING "Runs a Windows executable of the cross build")
  endif()
endif()
