#pragma once

#include <cstdlib>
#include <string>

#if defined (_WIN32)
 #include <process.h>
#else
 #include <unistd.h>
#endif

namespace halcyne::test
{

/** Sets (or, given nullptr, removes) an environment variable of this process. */
inline void setEnvironment (const char* name, const char* value)
{
   #if defined (_WIN32)
    ::_putenv_s (name, value != nullptr ? value : "");
   #else
    if (value != nullptr)
        ::setenv (name, value, 1);
    else
        ::unsetenv (name);
   #endif
}

/** Why a test that gives the plug-in a temporary home folder cannot run here, or nullptr. Linux
    (and macOS) resolve the user's folders from HOME; Windows asks the shell, which a test cannot
    point elsewhere without changing the user's own registry. */
#if defined (_WIN32)
inline constexpr const char* temporaryHomeUnavailable =
    "Windows finds the user's folders through the shell, not HOME: no temporary home for a test";
#else
inline constexpr const char* temporaryHomeUnavailable = nullptr;
#endif

/** True when writes to a folder marked read-only still succeed (root on Linux; Windows ignores
    the read-only mark on folders). */
inline bool readOnlyFoldersStillWritable()
{
   #if defined (_WIN32)
    return true;
   #else
    return ::geteuid() == 0;
   #endif
}

inline int processId()
{
   #if defined (_WIN32)
    return ::_getpid();
   #else
    return (int) ::getpid();
   #endif
}

} // namespace halcyne::test
