#include "watch_events.h"

#include "device_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <algorithm>

namespace {

// A JSON string: the encoder escapes whatever a module sends.
QByteArray JsonText(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void AppendEvents(QByteArray& out, const char* event, QList<const TDevice*> devices,
                  const QHash<const TDevice*, QString>& tags) {
    std::stable_sort(devices.begin(), devices.end(), [](const TDevice* a, const TDevice* b) {
        if (a->LocalIP != b->LocalIP)
            return a->LocalIP < b->LocalIP;
        return DeviceGreaterByIP(*b, *a);
    });
    for (const TDevice* device : std::as_const(devices)) {
        // Keys in the order a reader of the log expects them, which a JSON
        // object of Qt's would sort.
        out += "{\"event\": " + JsonText(QLatin1String(event)) +
               ", \"connection\": " + JsonText(device->LocalIP) +
               ", \"ip\": " + JsonText(DisplayText(device->IP)) +
               ", \"mac\": " + JsonText(DisplayText(DeviceMAC(*device))) +
               ", \"node\": " + JsonText(ModuleNodeFor(*device, tags.value(device)).Text);
        if (!device->MovedFrom.isEmpty())
            out += ", \"was\": " + JsonText(DisplayText(device->MovedFrom));
        out += "}\n";
    }
}

} // namespace

QByteArray WatchEventLines(const TNICHolder& nics, const TDeviceList& devices,
                           const TDeviceList& lost, bool first) {
    // What tells modules sharing an address apart, as the window's tree shows it.
    QHash<const TDevice*, QString> tags;
    for (const TNIC& nic : nics.NICs()) {
        const QHash<const TDevice*, TAddressConflict> conflicts = AddressConflicts(nic);
        for (auto it = conflicts.cbegin(); it != conflicts.cend(); ++it)
            tags.insert(it.key(), it.value().Tag);
    }
    QList<const TDevice*> found;
    QList<const TDevice*> moved;
    for (const TDevice& device : devices) {
        if (first || device.Change == DeviceChange::New)
            found.append(&device);
        else if (!device.MovedFrom.isEmpty())
            moved.append(&device);
    }
    QList<const TDevice*> gone;
    for (const TDevice& device : lost)
        gone.append(&device);
    QByteArray out;
    AppendEvents(out, "found", std::move(found), tags);
    AppendEvents(out, "moved", std::move(moved), tags);
    AppendEvents(out, "lost", std::move(gone), tags);
    return out;
}
