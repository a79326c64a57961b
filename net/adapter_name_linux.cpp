/*
 * Collects what udev, sysfs and the kernel's ethtool call say about a network interface, and picks
 * a readable adapter name from such facts. The interface name is checked before any lookup, since
 * it later becomes part of a path and is copied into a fixed-size buffer. A source that fails
 * leaves its text empty, which lets the next source, or the next choice of name, take over.
 */
#include "adapter_name.h"

#include <libudev.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// One deleter serves both handle types; the overload is chosen by the pointer's type.
struct TUdevRelease {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
using TUdevContext = std::unique_ptr<udev, TUdevRelease>;
using TUdevDevice = std::unique_ptr<udev_device, TUdevRelease>;

// The name came from a socket: one that could step outside /sys/class/net, or
// that no interface can carry, is not looked up.
bool IsInterfaceName(const QByteArray& name) {
    // The size counts UTF-8 bytes and must stay below IFNAMSIZ, leaving room for the terminating
    // zero in the ioctl request.
    return !name.isEmpty() && name.size() < IFNAMSIZ && name != "." && name != ".." &&
           !name.contains('/');
}

QString Property(udev_device* device, const char* key) {
    const char* value = udev_device_get_property_value(device, key);
    // A missing property comes back as null and is turned into an empty string, which callers test
    // for.
    return value == nullptr ? QString() : QString::fromUtf8(value);
}

void ReadDatabaseNames(const QByteArray& name, TAdapterFacts& facts) {
    // Declared before the device so that it is released after it.
    const TUdevContext context(udev_new());
    if (!context)
        return;
    const TUdevDevice device(
        udev_device_new_from_subsystem_sysname(context.get(), "net", name.constData()));
    if (!device)
        return;
    facts.Vendor = Property(device.get(), "ID_VENDOR_FROM_DATABASE");
    facts.Model = Property(device.get(), "ID_MODEL_FROM_DATABASE");
    // The parent is asked only for what is still missing, so vendor and model may come from
    // different devices.
    if (!facts.Vendor.isEmpty() && !facts.Model.isEmpty())
        return;
    // Owned by the device: not released here.
    udev_device* parent = udev_device_get_parent(device.get());
    if (parent == nullptr)
        return;
    if (facts.Vendor.isEmpty())
        facts.Vendor = Property(parent, "ID_VENDOR_FROM_DATABASE");
    if (facts.Model.isEmpty())
        facts.Model = Property(parent, "ID_MODEL_FROM_DATABASE");
}

// The driver bound to the device behind the interface; virtual interfaces have
// no such device.
QString BoundDriver(const QByteArray& name) {
    std::error_code error;
    // The link's last path component is the driver's name: a target ending in "drivers/e1000e"
    // gives "e1000e". The error code overload reports a missing link without throwing.
    const std::filesystem::path target = std::filesystem::read_symlink(
        "/sys/class/net/" + name.toStdString() + "/device/driver", error);
    if (error)
        return {};
    return QString::fromStdString(target.filename().string());
}

// What the kernel names as the interface's driver (ethtool's driver
// information, which needs no privilege): the kind of a virtual link too.
QString KernelDriver(const QByteArray& name) {
    // The socket only serves as a handle for the ioctl; nothing is sent through it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    ethtool_drvinfo info{};
    info.cmd = ETHTOOL_GDRVINFO;
    ifreq request{};
    // No terminator is copied: the request starts zeroed and IsInterfaceName has limited the
    // length, so a zero follows the name.
    std::memcpy(request.ifr_name, name.constData(), static_cast<std::size_t>(name.size()));
    request.ifr_data = reinterpret_cast<char*>(&info);
    const int result = ::ioctl(fd, SIOCETHTOOL, &request);
    ::close(fd);
    if (result != 0)
        return {};
    // Reads up to the first zero, or the whole array if it holds none.
    return QString::fromUtf8(info.driver,
                             static_cast<qsizetype>(qstrnlen(info.driver, sizeof info.driver)));
}

// The vendor's first word: its leading letters and digits.
QString FirstWord(const QString& text) {
    qsizetype length = 0;
    while (length < text.size() && text[length].isLetterOrNumber())
        ++length;
    return text.first(length);
}

bool BeginsWithWord(const QString& text, const QString& word) {
    // The word must end where the match ends: "Intel" fits "Intel Ethernet" but not "Intelligent".
    // An empty word, from a vendor starting with punctuation, never matches.
    return !word.isEmpty() && text.startsWith(word, Qt::CaseInsensitive) &&
           (text.size() == word.size() || !text[word.size()].isLetterOrNumber());
}

} // namespace

QString AdapterName(const TAdapterFacts& facts) {
    const QString vendor = facts.Vendor.simplified();
    const QString model = facts.Model.simplified();
    const QString driver = facts.Driver.simplified();
    if (!model.isEmpty()) {
        if (vendor.isEmpty() || BeginsWithWord(model, FirstWord(vendor)))
            return model;
        return vendor + u' ' + model;
    }
    if (!vendor.isEmpty())
        return driver.isEmpty() ? vendor : vendor + QStringLiteral(" (") + driver + u')';
    if (!driver.isEmpty())
        return driver;
    return facts.InterfaceName;
}

TAdapterFacts ReadAdapterFacts(const QString& interfaceName) {
    TAdapterFacts facts;
    facts.InterfaceName = interfaceName;
    const QByteArray name = interfaceName.toUtf8();
    // A refused name still comes back as InterfaceName, so AdapterName has something to show.
    if (!IsInterfaceName(name))
        return facts;
    ReadDatabaseNames(name, facts);
    facts.Driver = BoundDriver(name);
    if (facts.Driver.isEmpty())
        facts.Driver = KernelDriver(name);
    return facts;
}
