#include "Utnic.h"

#include "uInterfaceList.h"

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

void TNICHolder::AssignDevices(const TDeviceList& devices) {
    ClearDevices();
    for (TNIC& nic : FNICs) {
        const TNICComparator answeredThrough(nic.IP);
        for (const TDevice& device : devices) {
            if (answeredThrough(device))
                nic.Devices.append(&device);
        }
    }
}

void TNICHolder::ClearDevices() {
    for (TNIC& nic : FNICs)
        nic.Devices.clear();
}
