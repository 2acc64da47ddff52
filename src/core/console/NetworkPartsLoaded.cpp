#include "NetworkKnock.h"
#include "NetworkLine.h"
#include "ground/PartModule.h"

// The viewer: Qt Network comes with the network module, on first use.
namespace {
const char* const Module = "qvl-battery-viewer-network.so";
}

std::unique_ptr<NetworkLine> NetworkLine::make()
{
    static const auto make = PartModule::function<NetworkLine*()>(Module, "qvlMakeNetworkLine");
    return std::unique_ptr<NetworkLine>(make());
}

std::unique_ptr<NetworkKnock> NetworkKnock::make()
{
    static const auto make = PartModule::function<NetworkKnock*()>(Module, "qvlMakeNetworkKnock");
    return std::unique_ptr<NetworkKnock>(make());
}
