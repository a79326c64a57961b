#pragma once

#include <QtGlobal>

#include <optional>

// How often the kernel found its IPv4 neighbour table (ARP) full since it
// started. Each time, a datagram to an address it had not resolved yet was
// dropped, although sendto had reported it sent; a rise over a search means
// that the search may have missed modules. On Linux the table and its count
// are the whole system's, read the same from every network namespace
// ("table_fulls" of `ip -s ntable show name arp_cache`). nullopt when the
// count cannot be read, and always on platforms without one. Blocks for
// microseconds (two seconds at the very most); callable from any thread.
std::optional<quint64> NeighbourTableOverflows();
