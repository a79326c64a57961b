#include "uWatchEvents.h"

#include "uDeviceTree.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <algorithm>

namespace {

void AppendEvents(QByteArray& out, const char* event, QList<const TDevice*> devices) {
    std::stable_sort(devices.begin(), devices.end(), [](const TDevice* a, const TDevice* b) {
        if (a->LocalIP != b->LocalIP)
            return a->LocalIP < b->LocalIP;
        return DeviceGreaterByIP(*b, *a);
    });
    for (const TDevice* device : std::as_const(devices)) {
        // Device texts go through the encoder like every other value: it escapes
        // whatever a module sends.
        const QJsonObject line{
            {QStringLiteral("event"), QLatin1String(event)},
            {QStringLiteral("connection"), device->LocalIP},
            {QStringLiteral("ip"), DisplayText(device->IP)},
            {QStringLiteral("mac"), DisplayText(DeviceMAC(*device))},
            {QStringLiteral("node"), ModuleNodeFor(*device).Text},
        };
        out += QJsonDocument(line).toJson(QJsonDocument::Compact);
        out += '\n';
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
