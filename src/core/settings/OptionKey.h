#pragma once

// One option of the logger's command line, which its config file may hold
// as a key too.
struct OptionKey
{
    const char* name;
    const char* valueName; // empty for a switch
    const char* help;
};
