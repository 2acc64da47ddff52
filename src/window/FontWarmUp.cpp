#include "FontWarmUp.h"

#include <dlfcn.h>

FontWarmUp::FontWarmUp()
{
    // Loaded, not linked, so that --help and --version load no font library;
    // the window's Qt uses the same one. Without it there is nothing to warm.
    void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!fontconfig)
        return;
    if (auto init = reinterpret_cast<int (*)()>(dlsym(fontconfig, "FcInit")))
        m_thread = std::thread(init);
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
