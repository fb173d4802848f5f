# Cross-compiling for Windows x86-64 with Debian's MinGW-w64 (the posix thread model, which
# std::thread and std::mutex need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HALCYNE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HALCYNE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HALCYNE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HALCYNE_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${HALCYNE_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${HALCYNE_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers for the target come from the MinGW sysroot and from the folder the
# Windows build script cross-builds its libraries into; programs run on the build machine.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALCYNE_WINDOWS_DEPS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${HALCYNE_MINGW_TRIPLE} ${HALCYNE_WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Everything links statically: the binaries need nothing beyond Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine when CTest or GoogleTest's discovery starts them.
find_program(HALCYNE_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(HALCYNE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HALCYNE_WINE})
endif()
