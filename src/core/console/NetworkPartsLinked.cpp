#include "TcpNetworkKnock.h"
#include "TcpNetworkLine.h"

// Where Qt Network is linked in: the tests, the logger, the network module.
std::unique_ptr<NetworkLine> NetworkLine::make()
{
    return std::make_unique<TcpNetworkLine>();
}

std::unique_ptr<NetworkKnock> NetworkKnock::make()
{
    return std::make_unique<TcpNetworkKnock>();
}
