#include "neighbour_table.h"

// Windows offers no count of neighbour-cache overflows that this could read.
std::optional<quint64> NeighbourTableOverflows() {
    return std::nullopt;
}
