#include "site_record.h"

#include "catalogue.h"
#include "device_tree.h"
#include "property_values.h"
#include "search_presentation.h"
#include "texts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// In the order of TSiteField.
constexpr const char16_t* FieldKeys[SiteFieldCount] = {
    u"protocol",
    u"mac",
    u"moduleType",
    u"moduleFirmware",
    u"deviceType",
    u"controllerFirmware",
    u"controllerHardware",
    u"mask",
    u"gateway",
    u"standalone",
    u"controllerStatus",
};

// What the header added to a module's object: the report had the others before.
constexpr TSiteField AddedFields[] = {
    TSiteField::Protocol,           TSiteField::ModuleFirmware, TSiteField::ControllerFirmware,
    TSiteField::ControllerHardware, TSiteField::Mask,           TSiteField::Gateway,
    TSiteField::ControllerStatus,
};

// The value of the first (or last) row with this id in list, as shown; empty
// without one.
QString RowValue(const TPropertyList& list, std::uint8_t id, bool last = false) {
    QString value;
    for (const TProperty& property : list) {
        if (property.Id != id)
            continue;
        value = DisplayText(PropertyValueText(property));
        if (!last)
            break;
    }
    return value;
}

bool NamedOnModule(const TDevice& device) {
    return !device.DeviceType.isEmpty() && DM->IsTypeNamedOnModule(device.DeviceType);
}

QString ControllerStatus(const TDevice& device) {
    // A controller still being asked has not answered yet: it was not asked to
    // the end.
    if (device.Standalone != 0 || device.Asking != 0)
        return QString::fromUtf16(ControllerNotAsked);
    if (device.NoAnswer != 0)
        return QString::fromUtf16(ControllerNoAnswer);
    if (device.DeviceType.isEmpty())
        return QString::fromUtf16(ControllerNotAsked);
    return QString::fromUtf16(ControllerAnswered);
}

void AppendPresent(const QList<TTreeNode>& nodes, QList<TModuleRecord>& records) {
    for (const TTreeNode& node : nodes) {
        if (node.Kind != TNodeKind::Module)
            AppendPresent(node.Children, records);
        else if (node.Change != DeviceChange::Lost && node.Since != SinceChange::Missing)
            records.append(ModuleRecordOf(node.Record));
    }
}

QString TwoDigits(int number) {
    return QString::number(number).rightJustified(2, u'0');
}

// Reads a document's values, each checked for its type; remembers where the
// first one was missing or not what a report holds, and gives empty values
// from then on, so that a reader checks Failed() once in a while.
class TJsonReader {
public:
    bool Failed() const { return !FWhere.isEmpty(); }
    const QString& Where() const { return FWhere; }

    void Fail(const QString& where) {
        if (FWhere.isEmpty())
            FWhere = where;
    }

    QString Text(const QJsonObject& object, const QString& key, const QString& at) {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            Fail(at + u'.' + key);
        return value.toString();
    }

    // A whole number from min to max.
    qint64 Integer(const QJsonObject& object, const QString& key, const QString& at, qint64 min,
                   qint64 max) {
        const QJsonValue value = object.value(key);
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::floor(number) || number < double(min) ||
            number > double(max)) {
            Fail(at + u'.' + key);
            return min;
        }
        return static_cast<qint64>(number);
    }

    bool Bool(const QJsonObject& object, const QString& key, const QString& at) {
        const QJsonValue value = object.value(key);
        if (!value.isBool())
            Fail(at + u'.' + key);
        return value.toBool();
    }

    QJsonArray Array(const QJsonObject& object, const QString& key, const QString& at) {
        const QJsonValue value = object.value(key);
        if (!value.isArray())
            Fail(at + u'.' + key);
        return value.toArray();
    }

    QJsonObject Object(const QJsonValue& value, const QString& at) {
        if (!value.isObject())
            Fail(at);
        return value.toObject();
    }

private:
    QString FWhere;
};

// A flag of the report (0 or 1).
std::uint8_t Flag(TJsonReader& reader, const QJsonObject& object, const QString& key,
                  const QString& at) {
    return static_cast<std::uint8_t>(reader.Integer(object, key, at, 0, 1));
}

// A module of a report with a header: its values under their own keys.
TModuleRecord ReadModule(TJsonReader& reader, const QJsonObject& module, const QString& at) {
    TModuleRecord record;
    record.IP = reader.Text(module, u"ip"_s, at);
    record.Kind = static_cast<std::uint8_t>(reader.Integer(module, u"kind"_s, at, 0, 255));
    for (int i = 0; i < SiteFieldCount; ++i) {
        const auto field = static_cast<TSiteField>(i);
        const QString key = SiteFieldKey(field);
        record.Values[i] = field == TSiteField::Standalone
                               ? QString::number(Flag(reader, module, key, at))
                               : reader.Text(module, key, at);
    }
    return record;
}

// The property id of a row of a report saved before the header: its label in
// either language names it, except "Firmware", which the controller's rows
// (controllerRow) mean as its firmware and the module's as theirs. nullopt for
// the rows the search adds (note, subnet, conflict, last search).
std::optional<std::uint8_t> RowId(const QString& label, bool controllerRow) {
    const QList<std::uint8_t> ids = DM->PropertyIdsLabelled(label);
    if (ids.isEmpty())
        return std::nullopt;
    if (ids.contains(PropertyId::Firmware) && ids.contains(PropertyId::ControllerFirmware))
        return controllerRow ? PropertyId::ControllerFirmware : PropertyId::Firmware;
    return ids.first();
}

// A module of a report saved before the header: the record the search had,
// rebuilt from its rows, read as the search's own.
TModuleRecord ReadOldModule(TJsonReader& reader, const QJsonObject& module, const QString& at,
                            const QString& connection) {
    TDevice device;
    device.LocalIP = connection;
    device.IP = reader.Text(module, u"ip"_s, at);
    device.Kind = static_cast<std::uint8_t>(reader.Integer(module, u"kind"_s, at, 0, 255));
    device.ModuleType = reader.Text(module, u"moduleType"_s, at);
    device.DeviceType = reader.Text(module, u"deviceType"_s, at);
    device.NoAnswer = Flag(reader, module, u"noAnswer"_s, at);
    device.Standalone = Flag(reader, module, u"standalone"_s, at);
    const QJsonArray rows = reader.Array(module, u"properties"_s, at);

    struct TRow {
        int Group;
        QString Label;
        QString Value;
    };
    QList<TRow> read;
    // A controller named on its module files its rows after the module's,
    // starting with its "Name" row.
    qsizetype controllerFrom = -1;
    for (qsizetype i = 0; i < rows.size() && !reader.Failed(); ++i) {
        const QString rowAt = at + u".properties["_s + QString::number(i) + u']';
        const QJsonObject row = reader.Object(rows[i], rowAt);
        const int group = static_cast<int>(
            reader.Integer(row, u"group"_s, rowAt, PropertyGroup::Device, PropertyGroup::Module));
        read.append(
            {group, reader.Text(row, u"label"_s, rowAt), reader.Text(row, u"value"_s, rowAt)});
        if (group == PropertyGroup::Module && RowId(read.last().Label, false) == PropertyId::Name)
            controllerFrom = read.size() - 1;
    }
    if (!NamedOnModule(device))
        controllerFrom = -1;
    for (qsizetype i = 0; i < read.size(); ++i) {
        const TRow& row = read[i];
        const bool deviceRow = row.Group == PropertyGroup::Device;
        const bool controllerRow =
            deviceRow ? device.Standalone == 0 : controllerFrom >= 0 && i >= controllerFrom;
        if (const std::optional<std::uint8_t> id = RowId(row.Label, controllerRow))
            (deviceRow ? device.DeviceProperties : device.ModuleProperties)
                .append({*id, row.Value});
    }
    return ModuleRecordOf(device);
}

// The header of a report, when it has one; false when the document cannot
// be read on (read.Error set).
bool ReadHeader(TJsonReader& reader, const QJsonObject& root, TSiteRecordRead& read) {
    TSiteRecord& record = read.Record;
    if (!root.contains(u"format"_s))
        return true; // saved before there was one
    if (root.value(u"format"_s) != QJsonValue(QString::fromUtf16(SiteRecordFormat))) {
        reader.Fail(u"$.format"_s);
        return true;
    }
    // Whatever else a newer version has changed, its number says so.
    const qint64 version = reader.Integer(root, u"version"_s, u"$"_s, 1, qint64(1) << 53);
    if (reader.Failed())
        return true;
    if (version > SiteRecordVersion) {
        read.Error = TSiteRecordError::Newer;
        read.Version = version;
        return false;
    }
    record.Version = static_cast<int>(version);
    record.Created = QDateTime::fromString(reader.Text(root, u"created"_s, u"$"_s), Qt::ISODate);
    if (!record.Created.isValid())
        reader.Fail(u"$.created"_s);
    record.Computer = reader.Text(root, u"computer"_s, u"$"_s);
    record.Language = reader.Text(root, u"language"_s, u"$"_s);
    return true;
}

} // namespace

QString ProtocolCode(std::uint8_t kind) {
    switch (kind) {
    case DiscoveryKind::Digi:
        return u"ADDP"_s;
    case DiscoveryKind::Lantronix:
        return u"Lantronix"_s;
    case DiscoveryKind::QEL:
        return u"QEL"_s;
    default:
        return {};
    }
}

QString SiteFieldKey(TSiteField field) {
    return QString::fromUtf16(FieldKeys[static_cast<int>(field)]);
}

const QString& TModuleRecord::Value(TSiteField field) const {
    return Values[static_cast<std::size_t>(field)];
}

TModuleRecord ModuleRecordOf(const TDevice& device) {
    TModuleRecord record;
    record.Connection = device.LocalIP;
    record.IP = DisplayText(device.IP);
    record.Kind = device.Kind;
    const bool standalone = device.Standalone != 0;
    // A standalone device's own rows are in the device group.
    const TPropertyList& own = standalone ? device.DeviceProperties : device.ModuleProperties;
    const auto set = [&record](TSiteField field, const QString& value) {
        record.Values[static_cast<std::size_t>(field)] = value;
    };
    set(TSiteField::Protocol, ProtocolCode(device.Kind));
    set(TSiteField::MAC, DisplayText(DeviceMAC(device)));
    set(TSiteField::ModuleType, DisplayText(device.ModuleType));
    set(TSiteField::ModuleFirmware, RowValue(own, PropertyId::Firmware));
    set(TSiteField::DeviceType, DisplayText(device.DeviceType));
    if (!standalone) {
        // The controller's rows come after any of the module's: its latest
        // answer is the last.
        const TPropertyList& controller =
            NamedOnModule(device) ? device.ModuleProperties : device.DeviceProperties;
        set(TSiteField::ControllerFirmware,
            RowValue(controller, PropertyId::ControllerFirmware, true));
        set(TSiteField::ControllerHardware, RowValue(controller, PropertyId::Hardware, true));
    }
    set(TSiteField::Mask, RowValue(own, PropertyId::Mask));
    set(TSiteField::Gateway, RowValue(own, PropertyId::Gateway));
    set(TSiteField::Standalone, standalone ? u"1"_s : u"0"_s);
    set(TSiteField::ControllerStatus, ControllerStatus(device));
    return record;
}

QList<TModuleRecord> ModuleRecords(const TSearchPresentation& presentation) {
    QList<TModuleRecord> records;
    AppendPresent(presentation.Connections, records);
    return records;
}

void InsertModuleRecord(QJsonObject& module, const TModuleRecord& record) {
    for (const TSiteField field : AddedFields)
        module.insert(SiteFieldKey(field), record.Value(field));
}

QJsonObject SiteRecordHeader(const QDateTime& created, const QString& computerName,
                             std::uint8_t languageId) {
    const int offset = created.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString time = created.toString(u"yyyy-MM-dd'T'HH:mm:ss"_s) + (offset < 0 ? u'-' : u'+') +
                         TwoDigits(minutes / 60) + u':' + TwoDigits(minutes % 60);
    return {
        {u"format"_s, QString::fromUtf16(SiteRecordFormat)},
        {u"version"_s, SiteRecordVersion},
        {u"created"_s, time},
        {u"computer"_s, computerName},
        {u"language"_s, languageId == LangPolish ? u"pl"_s : u"en"_s},
    };
}

TSiteRecordRead ParseSiteRecord(const QByteArray& bytes) {
    TSiteRecordRead read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        read.Error = TSiteRecordError::NotJSON;
        read.Offset = error.offset;
        return read;
    }
    TJsonReader reader;
    if (!document.isObject())
        reader.Fail(u"$"_s);
    const QJsonObject root = document.object();
    if (!reader.Failed() && !ReadHeader(reader, root, read))
        return read;
    const bool old = read.Record.Version == 0;
    const QJsonArray connections = reader.Array(root, u"connections"_s, u"$"_s);
    for (qsizetype c = 0; c < connections.size() && !reader.Failed(); ++c) {
        const QString at = u"$.connections["_s + QString::number(c) + u']';
        const QJsonObject connection = reader.Object(connections[c], at);
        const QString address = reader.Bool(connection, u"remote"_s, at)
                                    ? QString()
                                    : reader.Text(connection, u"ip"_s, at);
        const QJsonArray modules = reader.Array(connection, u"modules"_s, at);
        for (qsizetype m = 0; m < modules.size() && !reader.Failed(); ++m) {
            const QString moduleAt = at + u".modules["_s + QString::number(m) + u']';
            const QJsonObject module = reader.Object(modules[m], moduleAt);
            // Shown greyed in the report: the search that saved it did not find it.
            if (reader.Text(module, u"change"_s, moduleAt) == u"lost"_s || reader.Failed())
                continue;
            TModuleRecord record = old ? ReadOldModule(reader, module, moduleAt, address)
                                       : ReadModule(reader, module, moduleAt);
            record.Connection = address;
            read.Record.Modules.append(std::move(record));
        }
    }
    if (reader.Failed()) {
        read.Error = TSiteRecordError::NotReport;
        read.Where = reader.Where();
        read.Record = {};
    }
    return read;
}

TSiteRecordRead LoadSiteRecord(const QString& path) {
    TSiteRecordRead read;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists()) {
        read.Error = TSiteRecordError::Missing;
    } else if (!info.isFile()) {
        read.Error = TSiteRecordError::NotAFile;
    } else if (info.size() > MaxSiteRecordBytes) {
        read.Error = TSiteRecordError::TooLarge;
    } else if (!file.open(QIODevice::ReadOnly)) {
        read.Error = TSiteRecordError::NotRead;
        read.Reason = file.errorString();
    } else {
        // One more byte than allowed tells a file that grew since.
        const QByteArray bytes = file.read(MaxSiteRecordBytes + 1);
        if (file.error() != QFileDevice::NoError) {
            read.Error = TSiteRecordError::NotRead;
            read.Reason = file.errorString();
        } else if (bytes.size() > MaxSiteRecordBytes) {
            read.Error = TSiteRecordError::TooLarge;
        } else {
            read = ParseSiteRecord(bytes);
        }
    }
    read.Path = path;
    return read;
}
