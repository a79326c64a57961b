#pragma once

#include "device_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

struct TSearchPresentation;

// A report as the record of a site: what a later search is compared with (see
// site_comparison.h). A module's record holds the values a comparison reads,
// as codes and as the devices sent them, never in a language of ours, so that
// a record saved in Polish compares with a search in English. The JSON report
// carries them (InsertModuleRecord, SiteRecordHeader); ParseSiteRecord reads
// them back, and reads the reports saved before they were written too. Plain
// functions over values: GUI thread only where they read the catalogue
// (ModuleRecordOf, ParseSiteRecord).

// What the JSON report says it is, and the newest version of it this program
// reads (and writes).
inline constexpr char16_t SiteRecordFormat[] = u"trovix-report";
inline constexpr int SiteRecordVersion = 1;

// A report file larger than this is refused unread: a site of thousands of
// modules makes a few MB.
inline constexpr qint64 MaxSiteRecordBytes = 32LL * 1024 * 1024;

// The values of a module a comparison reads, each under the key the JSON
// report gives it in a module's object (SiteFieldKey).
enum class TSiteField : std::uint8_t {
    Protocol,           // "protocol": "QEL", "Lantronix", "ADDP"; empty for none
    MAC,                // "mac": as the reply gave it; empty without one
    ModuleType,         // "moduleType": the module's own type code
    ModuleFirmware,     // "moduleFirmware": as shown ("1.05", "V6.7.0.1")
    DeviceType,         // "deviceType": the controller's type code
    ControllerFirmware, // "controllerFirmware": "3.05"
    ControllerHardware, // "controllerHardware": "1.5", "H2.1"
    Mask,               // "mask": the module's subnet mask, where its reply has one
    Gateway,            // "gateway": the module's gateway, where its reply has one
    Standalone,         // "standalone": "1" for a module that is itself the device, else "0"
    ControllerStatus,   // "controllerStatus": "answered", "noAnswer", "notAsked"
};
inline constexpr int SiteFieldCount = static_cast<int>(TSiteField::ControllerStatus) + 1;

// The key of a field in a module's JSON object, and in a comparison's changes.
QString SiteFieldKey(TSiteField field);

// A protocol's name as a record and the module table give it: "QEL",
// "Lantronix", "ADDP" (DiscoveryKind); empty for none.
QString ProtocolCode(std::uint8_t kind);

// The controller status codes.
inline constexpr char16_t ControllerAnswered[] = u"answered";
inline constexpr char16_t ControllerNoAnswer[] = u"noAnswer";
inline constexpr char16_t ControllerNotAsked[] = u"notAsked";

// One module as a record holds it.
struct TModuleRecord {
    // The address of the PC's connection it answered through; empty for a
    // module found by address. Where it was found, never who it is.
    QString Connection;
    QString IP;
    std::uint8_t Kind = DiscoveryKind::None;
    std::array<QString, SiteFieldCount> Values;

    const QString& Value(TSiteField field) const;

    friend bool operator==(const TModuleRecord&, const TModuleRecord&) = default;
};

// The record of a module found: its Connection its LocalIP. The controller's
// values are read from the rows its answer filled (the module's own rows for a
// type named on its module); a standalone device's firmware is its module
// firmware. Status: notAsked for a standalone device or a module whose
// controller told no type (not asked yet), noAnswer when the query got no
// valid reply, else answered.
TModuleRecord ModuleRecordOf(const TDevice& device);

// Every module a presentation shows as present, in the order of its
// connections: not those marked lost, nor those of a compared record missing
// now; those held from the search before are (they show as they were).
QList<TModuleRecord> ModuleRecords(const TSearchPresentation& presentation);

// Adds to a module's JSON object the keys of the fields it does not have yet:
// "protocol", "moduleFirmware", "controllerFirmware", "controllerHardware",
// "mask", "gateway" and "controllerStatus", texts each ("mac", "moduleType",
// "deviceType" and "standalone" are the report's own from before).
void InsertModuleRecord(QJsonObject& module, const TModuleRecord& record);

// The keys a report starts with: "format" (SiteRecordFormat), "version",
// "created" (ISO 8601 with the offset from UTC: "2026-03-04T05:06:07+01:00"),
// "computer" and "language" ("en" or "pl").
QJsonObject SiteRecordHeader(const QDateTime& created, const QString& computerName,
                             std::uint8_t languageId);

// A report read back.
struct TSiteRecord {
    // From the header; a report saved before there was one has neither
    // (Version 0, Created invalid, the texts empty).
    int Version = 0;
    QDateTime Created;
    QString Computer;
    QString Language;
    QList<TModuleRecord> Modules;
};

enum class TSiteRecordError : std::uint8_t {
    None,
    Missing,   // no such file
    NotAFile,  // a folder, a device, a pipe
    NotRead,   // the system refused it: Reason
    TooLarge,  // over MaxSiteRecordBytes
    NotJSON,   // Offset: the byte where it stops being JSON
    NotReport, // Where: the first place its content is not a report's
    Newer,     // Version: the report's version, above SiteRecordVersion
};

struct TSiteRecordRead {
    TSiteRecordError Error = TSiteRecordError::None;
    TSiteRecord Record; // when no Error
    QString Path;       // LoadSiteRecord's path, as given
    QString Reason;     // NotRead: the system's words
    qint64 Offset = 0;  // NotJSON
    QString Where;      // NotReport: a path into the document, "$.connections[0].ip"
    qint64 Version = 0; // Newer
};

// A report's bytes as a record. Every value is checked for its type before it
// is used; a document that is not a report of this program, or of a newer
// version, is refused, never read in part. The modules the report marks lost
// (not found by the search that saved it) are not in the record. Reports saved before the header
// existed have their values only in their property rows, labelled in the
// language they were saved in: those rows are mapped back to their property
// ids through the catalogue (either language) and read as the search's own.
TSiteRecordRead ParseSiteRecord(const QByteArray& bytes);

// The report file at path, read and parsed (at most MaxSiteRecordBytes; only
// a regular file, so that a pipe cannot hold the caller).
TSiteRecordRead LoadSiteRecord(const QString& path);
