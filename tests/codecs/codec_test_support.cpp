/*
 * Sets up the catalogue that codec tests reach through the global DM pointer, and picks sample
 * type codes from it. The fixture's constructor points DM at its own module and the destructor
 * clears it, so the pickers and ModelName, which use DM unchecked, work only while a fixture is
 * alive. Each picker scans for a first match and returns an empty text when there is none. The
 * byte builders and the printers of failure text do not touch DM.
 */
#include "codec_test_support.h"

#include "catalogue.h"

#include <QStandardPaths>

namespace {

constexpr qsizetype WireTypeCodeLength = 4;

// Characters up to 32 are refused because zero is the padding byte and a space would be lost in
// trimming; those above 255 have no Latin-1 byte. "AB" passes, while "A B" and a five-character
// code do not.
bool FitsWire(const QString& code) {
    if (code.isEmpty() || code.size() > WireTypeCodeLength)
        return false;
    for (const QChar c : code) {
        if (c.unicode() <= 32 || c.unicode() > 255)
            return false;
    }
    return true;
}

// A code can be found and still have an empty text, so both are checked.
bool HasName(const QString& code) {
    const TTextSlot* slot = DM->FindDeviceTypeName(code);
    return slot && !slot->Text().isEmpty();
}

// Escapes what a terminal would hide, so zero bytes and padding show up.
QString PropertyListText(const TPropertyList& list) {
    QString text = QStringLiteral("(");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        QString value;
        for (const QChar c : list[i].Text) {
            if (c.unicode() < 32)
                value += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                value += c;
        }
        // The value is substituted last, so a "%1" inside it is not taken for a placeholder.
        text += QStringLiteral("%1 \"%2\"").arg(int(list[i].Id)).arg(value);
        if (list[i].Kind != TValueKind::Text)
            text += QStringLiteral(" kind %1 number %2").arg(int(list[i].Kind)).arg(list[i].Number);
    }
    text += QLatin1Char(')');
    return text;
}

} // namespace

TCatalogueFixture::TCatalogueFixture() {
    // Must come before the TDM is built, so that standard paths looked up from then on are the
    // test ones.
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FDM->LoadEnglishTexts();
}

TCatalogueFixture::~TCatalogueFixture() {
    // The module is destroyed while DM still points at it; clearing DM first would leave it null
    // for code that runs during destruction.
    FDM.reset();
    DM = nullptr;
}

QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray result;
    for (const int byte : bytes)
        result.append(static_cast<char>(byte));
    return result;
}

QByteArray TypeCodeBytes(const QString& code) {
    QByteArray bytes = code.toLatin1();
    // Pads or cuts to exactly four bytes: "QM" becomes Q, M, 0, 0.
    bytes.resize(WireTypeCodeLength, '\0');
    return bytes;
}

QString OnOffSpeedCode() {
    for (const QString& code : DM->TypesWithOnOffSpeed) {
        if (FitsWire(code) && !DM->IsTypeNamedOnModule(code))
            return code;
    }
    return {};
}

QString RangedSpeedCode() {
    for (const QString& code : DM->TypesWithMemoryAndSpeed) {
        if (FitsWire(code) && !DM->IsTypeWithOnOffSpeed(code) && !DM->IsTypeNamedOnModule(code))
            return code;
    }
    return {};
}

QString PlainCode() {
    for (const auto& entry : DM->DeviceTypeNames) {
        const QString& code = entry.first;
        if (FitsWire(code) && HasName(code) && !DM->IsTypeWithMemoryAndSpeed(code) &&
            !DM->IsTypeNamedOnModule(code))
            return code;
    }
    return {};
}

QString NamedOnModuleCode() {
    for (const QString& code : DM->TypesNamedOnModule) {
        if (FitsWire(code))
            return code;
    }
    return {};
}

QString UnknownCode() {
    // Type codes are letters and digits; these are not.
    for (const QString& code :
         {QStringLiteral("Z~"), QStringLiteral("~~~"), QStringLiteral("#?")}) {
        if (!DM->FindDeviceTypeName(code))
            return code;
    }
    return {};
}

QString ModelName(const QString& code) {
    const TTextSlot* slot = DM->FindDeviceTypeName(code);
    return slot ? slot->Text() : QString();
}

char* toString(const TPropertyList& list) {
    // Qt Test frees the returned text with delete[], which is what qstrdup memory needs.
    return qstrdup(PropertyListText(list).toUtf8().constData());
}

QDebug operator<<(QDebug debug, const TDevice& device) {
    // Restores the caller's quoting and spacing settings on return.
    const QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "TDevice(IP " << device.IP << ", LocalIP " << device.LocalIP
                              << ", Kind " << int(device.Kind) << ", ModuleType "
                              << device.ModuleType << ", DeviceType " << device.DeviceType
                              << ", NoAnswer " << int(device.NoAnswer) << ", Standalone "
                              << int(device.Standalone) << ", module "
                              << PropertyListText(device.ModuleProperties) << ", device "
                              << PropertyListText(device.DeviceProperties) << ')';
    return debug;
}
