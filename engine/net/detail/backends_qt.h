#pragma once
// Private to engine/net: the real backends over Qt Network and Qt WebSockets.
#include <memory>

#include "engine/net/detail/backend.h"

namespace engine::net::qt {

std::unique_ptr<HttpBackend> makeHttpBackend();
std::unique_ptr<WebSocketBackend> makeWebSocketBackend();
std::unique_ptr<UdpBackend> makeUdpBackend();
std::unique_ptr<TcpBackend> makeTcpBackend();
std::unique_ptr<ReachabilityBackend> makeReachabilityBackend();

}  // namespace engine::net::qt
