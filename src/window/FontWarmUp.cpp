#include "FontWarmUp.h"

#include <QLibrary>

FontWarmUp::FontWarmUp()
{
    // Loaded, not linked, so that --help and --version load no font library;
    // the window's Qt uses the same one. Without it there is nothing to warm.
    // Never unloaded: the window's Qt keeps it.
    QLibrary fontconfig(QStringLiteral("fontconfig"), 1);
    fontconfig.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (auto init = reinterpret_cast<int (*)()>(fontconfig.resolve("FcInit")))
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
