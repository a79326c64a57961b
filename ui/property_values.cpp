#include "property_values.h"

#include "catalogue.h"
#include "device_tree.h"
#include "texts.h"
#include "wire_fields.h"

namespace {

// Speed codes: on/off models report any non-zero value for the fast setting,
// the other models report 2 for it.
constexpr std::int32_t FastSpeedCode = 2;

// A maker's name, the same in every language.
const QString Lantronix = QStringLiteral("Lantronix");

QString SpeedText(const QString& type, std::int32_t code) {
    const bool fast = DM->IsTypeWithOnOffSpeed(type) ? code != 0 : code == FastSpeedCode;
    return fast ? sM2.Text() : sM1.Text();
}

// Ids whose value is the model name looked up from the record, whichever
// protocol filled the row.
bool IsModelNameId(std::uint8_t id) {
    return id == PropertyId::Name || id == PropertyId::ID;
}

} // namespace

QString PropertyValueText(const TProperty& property) {
    switch (property.Kind) {
    case TValueKind::Text:
        return property.Text;
    case TValueKind::Number:
        return QString::number(property.Number);
    case TValueKind::Version:
        return VersionText(static_cast<std::uint8_t>(property.Number >> 8),
                           static_cast<std::uint8_t>(property.Number & 0xFF));
    case TValueKind::ModelCode:
        return DM->ModelNameOrCode(property.Text);
    case TValueKind::ControllerModel: {
        const TTextSlot* model = DM->FindDeviceTypeName(property.Text);
        return model ? model->Text() : sUnknownDevice.Text();
    }
    case TValueKind::LantronixProduct:
        return LantronixProductText(property.Text);
    case TValueKind::Speed:
        return SpeedText(property.Text, property.Number);
    case TValueKind::Maker:
        return CompanyName;
    }
    return {};
}

QString PropertyRowText(const TDevice& device, const TProperty& property, bool deviceList) {
    // Beside another protocol's identity, the Lantronix product is its own.
    const bool otherIdentity =
        property.Kind == TValueKind::LantronixProduct && device.Kind != DiscoveryKind::Lantronix;
    if (!IsModelNameId(property.Id) || otherIdentity)
        return DisplayText(PropertyValueText(property));
    if (deviceList && !device.DeviceType.isEmpty())
        return ControllerModelName(device);
    return ModuleModelName(device);
}

QString ModuleModelName(const TDevice& device) {
    return DisplayText(DM->ModelNameOrCode(device.ModuleType));
}

QString ControllerModelName(const TDevice& device) {
    return device.DeviceType.isEmpty() ? QString()
                                       : DisplayText(DM->ModelNameOrCode(device.DeviceType));
}

QString LantronixProductText(const QString& id) {
    const QString name = DM->LantronixProductName(id);
    if (!name.isEmpty())
        return name;
    const QString code = DisplayText(id);
    return code.isEmpty() ? Lantronix : Lantronix + QLatin1Char(' ') + code;
}

QString DHCPText(const std::optional<bool>& dhcp) {
    if (!dhcp)
        return {};
    return *dhcp ? sYes.Text() : sNo.Text();
}
