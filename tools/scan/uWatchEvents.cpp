/*
 * Turns the outcome of a search into log text, one JSON object a line. The device list is narrowed
 * to the new ones, or taken whole on the first search, while the lost list is taken as it is. Both
 * groups go through the same sort and formatting, found before lost, and when both are empty so is
 * the result.
 */
#include "uWatchEvents.h"

#include "uDeviceTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <algorithm>

namespace {

// A JSON string: the encoder escapes whatever a module sends.
QByteArray JsonText(const QString& text) {
    // The document holds an array or an object, not a bare string, so the text goes in as ["a"]
    // and the brackets are cut off, leaving "a".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void AppendEvents(QByteArray& out, const char* event, QList<const TDevice*> devices) {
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
               ", \"node\": " + JsonText(ModuleNodeFor(*device).Text) + "}\n";
    }
}

} // namespace

QByteArray WatchEventLines(const TDeviceList& devices, const TDeviceList& lost, bool first) {
    QList<const TDevice*> found;
    for (const TDevice& device : devices) {
        if (first || device.Change == DeviceChange::New)
            found.append(&device);
    }
    QList<const TDevice*> gone;
    for (const TDevice& device : lost)
        gone.append(&device);
    QByteArray out;
    AppendEvents(out, "found", std::move(found));
    AppendEvents(out, "lost", std::move(gone));
    return out;
}
