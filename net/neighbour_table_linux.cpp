#include "neighbour_table.h"

#include "rtnetlink.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

std::optional<quint64> NeighbourTableOverflows() {
    TRouteSocket socket;
    if (!socket.IsOpen())
        return std::nullopt;
    // The statistics come whole in one message, so a dump marked as
    // interrupted still holds one true reading.
    bool interrupted = false;
    const auto tables = socket.Dump(RTM_GETNEIGHTBL, AF_INET, interrupted);
    if (!tables)
        return std::nullopt;
    return NetlinkNeighbourTableFulls(*tables);
}
