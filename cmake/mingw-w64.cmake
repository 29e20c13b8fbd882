# Cross-compiles the Windows programs with mingw-w64 (x86_64, posix threads) and runs the Windows
# test programs under Wine, each in a fresh prefix (scripts/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT PELLACOR_DEPS)
  set(PELLACOR_DEPS "$ENV{PELLACOR_DEPS}")
endif()
if(NOT PELLACOR_DEPS)
  set(PELLACOR_DEPS /opt/pellacor-deps)
endif()
set(PELLACOR_DEPS "${PELLACOR_DEPS}" CACHE PATH "Prefix of the cross-built qpdf, libtiff and libjpeg")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${PELLACOR_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${PELLACOR_DEPS}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
