#pragma once

#if ! defined (_WIN32)
 #include <dlfcn.h>
#endif

namespace halcyne::test
{

/** A bare X server without a window manager (xvfb-run) rejects some window-manager hints that
    a window or menu sends; a host or the Standalone ignores such errors, Xlib's default handler
    would end the run. */
inline void ignoreXServerErrors()
{
   #if ! defined (_WIN32)
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });

        ::dlclose (x11);
    }
   #endif
}

} // namespace halcyne::test
