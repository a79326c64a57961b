/*
 * Compares two lists of module records and reports what differs between them. CompareSite first
 * reduces each list to one module per identity, then pairs the two sides by identity and lets
 * PairByAddress match what is left over. The pairing lives in two lists of positions, which is why
 * a module's place in TSide::Modules must not change once they are built. Each pair then goes
 * through Changes, and unpaired modules become New or Missing before the result is sorted.
 */
#include "site_comparison.h"

#include "device_record.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The record as the window's identities read it, without a connection.
TDevice IdentityDevice(const TModuleRecord& module) {
    TDevice device;
    device.IP = module.IP;
    device.Kind = module.Kind;
    // Without a MAC no row is added at all, so the identity falls back to address and protocol.
    if (const QString& mac = module.Value(TSiteField::MAC); !mac.isEmpty())
        device.ModuleProperties = {{PropertyId::MAC, mac}};
    return device;
}

bool Answered(const TModuleRecord& module) {
    return module.Value(TSiteField::ControllerStatus) == QStringView(ControllerAnswered);
}

bool IsControllerValue(TSiteField field) {
    return field == TSiteField::DeviceType || field == TSiteField::ControllerFirmware ||
           field == TSiteField::ControllerHardware;
}

// The modules of one side, one per identity, in the order first seen.
struct TSide {
    QList<TModuleRecord> Modules;
    // Identity to position in Modules; removing or reordering modules would break it.
    QHash<QString, qsizetype> ByIdentity;
};

TSide OnePerIdentity(const QList<TModuleRecord>& modules) {
    TSide side;
    for (const TModuleRecord& module : modules) {
        const QString identity = SiteIdentity(module);
        const auto it = side.ByIdentity.constFind(identity);
        if (it == side.ByIdentity.cend()) {
            side.ByIdentity.insert(identity, side.Modules.size());
            side.Modules.append(module);
        } else if (!Answered(side.Modules[*it]) && Answered(module)) {
            // Replaced in place, so the position held in ByIdentity stays right. Of three
            // sightings noAnswer, answered, answered, the second ends up in the first one's place,
            // bringing its own address and connection.
            side.Modules[*it] = module;
        }
    }
    return side;
}

QList<TFieldChange> Changes(const TModuleRecord& was, const TModuleRecord& now) {
    const bool controllers = Answered(was) && Answered(now);
    QList<TFieldChange> changes;
    for (int i = 0; i < SiteFieldCount; ++i) {
        const auto field = static_cast<TSiteField>(i);
        // A controller silent on one side would otherwise show its type, firmware and hardware as
        // changes too.
        if (IsControllerValue(field) && !controllers)
            continue;
        const QString& before = was.Value(field);
        const QString& after = now.Value(field);
        // The protocols' renderings of a MAC need not agree on case.
        const Qt::CaseSensitivity sensitivity =
            field == TSiteField::MAC ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // 00:40:9d and 00:40:9D count as equal; where values do differ, both are kept as written.
        if (before.compare(after, sensitivity) != 0)
            changes.append({field, before, after});
    }
    return changes;
}

// Pairs the modules left unmatched that are the only ones of their address and
// protocol on both sides, where one of the two has a MAC and the other none.
void PairByAddress(const TSide& record, const TSide& now, QList<qsizetype>& recordOf,
                   QList<bool>& recordPaired) {
    QHash<QString, QList<qsizetype>> recordAt;
    QHash<QString, QList<qsizetype>> nowAt;
    for (qsizetype j = 0; j < record.Modules.size(); ++j)
        if (!recordPaired[j])
            recordAt[DeviceAddressIdentity(IdentityDevice(record.Modules[j]))].append(j);
    for (qsizetype i = 0; i < now.Modules.size(); ++i)
        if (recordOf[i] < 0)
            nowAt[DeviceAddressIdentity(IdentityDevice(now.Modules[i]))].append(i);
    for (auto it = nowAt.cbegin(); it != nowAt.cend(); ++it) {
        const QList<qsizetype> candidates = recordAt.value(it.key());
        // Two modules sharing an address and protocol on either side leave no way to tell which is
        // which, so none of them is paired.
        if (it->size() != 1 || candidates.size() != 1)
            continue;
        const qsizetype i = it->first();
        const qsizetype j = candidates.first();
        // Two different MACs at one address are two modules: the pair is refused, and they come
        // out as one New and one Missing.
        if (now.Modules[i].Value(TSiteField::MAC).isEmpty() ==
            record.Modules[j].Value(TSiteField::MAC).isEmpty())
            continue;
        recordOf[i] = j;
        recordPaired[j] = true;
    }
}

} // namespace

QString SiteIdentity(const TModuleRecord& module) {
    return DeviceIdentity(IdentityDevice(module));
}

QString SiteChangeCode(TSiteChange change) {
    switch (change) {
    case TSiteChange::New:
        return u"new"_s;
    case TSiteChange::Moved:
        return u"moved"_s;
    case TSiteChange::Changed:
        return u"changed"_s;
    case TSiteChange::Missing:
        return u"missing"_s;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

QList<TSiteDifference> CompareSite(const QList<TModuleRecord>& record,
                                   const QList<TModuleRecord>& now) {
    const TSide was = OnePerIdentity(record);
    const TSide is = OnePerIdentity(now);
    // For each module found now, its position in was.Modules, or -1 while unmatched.
    QList<qsizetype> recordOf(is.Modules.size(), -1);
    QList<bool> recordPaired(was.Modules.size(), false);
    for (qsizetype i = 0; i < is.Modules.size(); ++i) {
        // Identities are unique on both sides, so no record module is claimed twice.
        const qsizetype j = was.ByIdentity.value(SiteIdentity(is.Modules[i]), -1);
        if (j >= 0) {
            recordOf[i] = j;
            recordPaired[j] = true;
        }
    }
    // Has to follow the identity pass, since it considers only what that left unmatched.
    PairByAddress(was, is, recordOf, recordPaired);

    QList<TSiteDifference> differences;
    for (qsizetype i = 0; i < is.Modules.size(); ++i) {
        const TModuleRecord& module = is.Modules[i];
        if (recordOf[i] < 0) {
            differences.append({TSiteChange::New, module, {}, {}});
            continue;
        }
        const TModuleRecord& before = was.Modules[recordOf[i]];
        QList<TFieldChange> changes = Changes(before, module);
        // A new address takes precedence over changed values, which Moved carries along; a pair
        // with neither adds nothing.
        if (before.IP != module.IP)
            differences.append({TSiteChange::Moved, module, before.IP, std::move(changes)});
        else if (!changes.isEmpty())
            differences.append({TSiteChange::Changed, module, {}, std::move(changes)});
    }
    for (qsizetype j = 0; j < was.Modules.size(); ++j)
        if (!recordPaired[j])
            differences.append({TSiteChange::Missing, was.Modules[j], {}, {}});

    std::stable_sort(differences.begin(), differences.end(),
                     [](const TSiteDifference& a, const TSiteDifference& b) {
                         // Relies on the declaration order of TSiteChange, so reordering the
                         // enumerators reorders the result.
                         if (a.Change != b.Change)
                             return a.Change < b.Change;
                         if (a.Module.Connection != b.Module.Connection)
                             return a.Module.Connection < b.Module.Connection;
                         return a.Module.IP < b.Module.IP;
                     });
    return differences;
}
