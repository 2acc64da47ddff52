#include "NetworkKnock.h"
#include "NetworkLine.h"
#include "ground/PartModule.h"

// The viewer: Qt Network comes with the network module, on first use.
namespace {
const char* const Module = "qvl-battery-viewer-network.so";
}

std::unique_ptr<NetworkLine> NetworkLine::make()
{
    using Make = NetworkLine* (*)();
    static const auto make = reinterpret_cast<Make>(PartModule::entry(Module, "qvlMakeNetworkLine"));
    return std::unique_ptr<NetworkLine>(make());
}

std::unique_ptr<NetworkKnock> NetworkKnock::make()
{
    using Make = NetworkKnock* (*)();
    static const auto make = reinterpret_cast<Make>(PartModule::entry(Module, "qvlMakeNetworkKnock"));
    return std::unique_ptr<NetworkKnock>(make());
}
