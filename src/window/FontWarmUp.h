#pragma once

#include <thread>

// Fontconfig reads its configuration and its font cache the first time a font
// is asked for: some milliseconds before the window can be laid out. The
// program reads it on a thread of its own while it loads the window module.
// Start it after the program has set its locale and environment, and wait
// for it before the application object is made: that object sets the locale
// and may remove variables, neither safe beside a thread reading them.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void wait();

private:
    std::thread m_thread;
};
