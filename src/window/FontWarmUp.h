#pragma once

#include <thread>

// Fontconfig reads its configuration and its font cache the first time a font
// is asked for, some milliseconds before the window can be laid out. Read on
// a thread of its own while the application object connects to the display,
// it is ready when the window asks for its first font.
class FontWarmUp
{
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Before anything asks Qt for a font: two first reads at once would each read it all.
    void wait();

private:
    std::thread m_thread;
};
