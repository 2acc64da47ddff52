#include "NetworkKnock.h"
#include "NetworkLine.h"

// The network module's entries: loaded by the viewer when a network console is first opened or looked at.
extern "C" __attribute__((visibility("default"))) NetworkLine* qvlMakeNetworkLine()
{
    return NetworkLine::make().release();
}

extern "C" __attribute__((visibility("default"))) NetworkKnock* qvlMakeNetworkKnock()
{
    return NetworkKnock::make().release();
}
