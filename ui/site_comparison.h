#pragma once

#include "site_record.h"

#include <QList>
#include <QString>

#include <cstdint>

// A search compared with the record of its site (a report saved at an earlier
// visit): which modules are new, missing, moved or changed since. A plain
// function over values: the differences carry codes and the values as the
// record and the search hold them; whoever shows them renders their texts.

enum class TSiteChange : std::uint8_t {
    New,     // found now, not in the record
    Moved,   // the same module at another address (Was: the record's)
    Changed, // the same module at its address, with other values
    Missing, // in the record, not found now
};

// "new", "moved", "changed", "missing".
QString SiteChangeCode(TSiteChange change);

// One value that differs: the record's and the search's.
struct TFieldChange {
    TSiteField Field = TSiteField::Protocol;
    QString Was;
    QString Now;

    friend bool operator==(const TFieldChange&, const TFieldChange&) = default;
};

struct TSiteDifference {
    TSiteChange Change = TSiteChange::New;
    // As the search found it; for Missing, as the record holds it.
    TModuleRecord Module;
    // Moved: the module's address in the record.
    QString Was;
    // Changed, and Moved where values differ as well, in TSiteField order.
    QList<TFieldChange> Changes;

    friend bool operator==(const TSiteDifference&, const TSiteDifference&) = default;
};

// Who a module of a record or a search is to a comparison: as DeviceIdentity
// says, without the connection it answered through.
QString SiteIdentity(const TModuleRecord& module);

// Every difference between the modules of a record and those of a search,
// New first, then Moved, Changed and Missing, each by connection and then by
// address (text order, as trovix-scan --watch).
//
// A module is who the window knows it as (DeviceIdentity): its MAC where its
// replies carry one, else its address and protocol; never the connection it
// answered through or the PC, so a module found through two connections (or
// from another laptop on the next visit) is one module. Where it shows more
// than once, the sighting whose controller answered speaks for it.
//
// A module with a MAC on one side and none on the other (a reply that carried
// it lost) is the same module when it is the only one of its address and
// protocol on each side still unmatched: it is Changed, "mac" among its
// changes. Its controller's values (deviceType, controllerFirmware,
// controllerHardware) are compared only when its controller answered on both
// sides; that it did not is the controllerStatus change. Everything else a
// report holds (notes, times, connection names and addresses, the language,
// the texts) is never a difference.
QList<TSiteDifference> CompareSite(const QList<TModuleRecord>& record,
                                   const QList<TModuleRecord>& now);
