#include "Utnic.h"

#include "uInterfaceList.h"

#include <algorithm>
#include <utility>

TNICComparator::TNICComparator(const QString& ip) : FIP(ip) {}

bool TNICComparator::operator()(const TDevice& device) const {
    // Text against text on purpose: "192.168.001.010" is not "192.168.1.10".
    return device.LocalIP == FIP;
}

void TNICHolder::Refresh() {
    FNICs = ReadSystemInterfaces();
}

void TNICHolder::Assign(QList<TNIC> nics) {
    FNICs = std::move(nics);
}

void TNICHolder::AssignDevices(const TDeviceList& devices,
                               const std::function<bool(qsizetype)>& shown) {
    ClearDevices();
    for (TNIC& nic : FNICs) {
        const TNICComparator answeredThrough(nic.IP);
        for (qsizetype index = 0; index < devices.size(); ++index) {
            const TDevice& device = devices[index];
            if (answeredThrough(device) && (!shown || shown(index)))
                nic.Devices.append(&device);
        }
        // The order the tree shows, kept out of the list itself: records never
        // move there while a search runs, so pointers to them stay valid.
        std::stable_sort(
            nic.Devices.begin(), nic.Devices.end(),
            [](const TDevice* a, const TDevice* b) { return DeviceGreaterByIP(*a, *b); });
    }
}

void TNICHolder::ClearDevices() {
    for (TNIC& nic : FNICs)
        nic.Devices.clear();
}
