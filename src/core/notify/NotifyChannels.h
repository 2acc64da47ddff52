#pragma once

#include <memory>
#include <vector>

class Environment;
class NotifyChannel;
struct NotifyOptions;

// The channels the options name, with their secrets read from their files.
class NotifyChannels
{
public:
    // Throws AppError when a secret file cannot be read (naming the file,
    // never what it holds).
    static std::vector<std::unique_ptr<NotifyChannel>> make(const NotifyOptions& options,
                                                            const Environment& clock);
};
