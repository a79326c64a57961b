#pragma once

#include "app_settings.h"
#include "notes.h"
#include "texts.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <set>

// The data module: the configuration record, the lookup tables that turn codes
// from the network into texts, and the language fills.
//
// Threading: constructed on the GUI thread before any worker starts; the tables
// are read-only afterwards and may be read from any thread without a lock.
class TDM {
public:
    explicit TDM(TConfigPersistence persistence = TConfigPersistence::LoadAndSave);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    TAppConfig Config;
    TNoteBook Notes;

    // Model-name slot for a type code (exact, case-sensitive), or nullptr.
    const TTextSlot* FindDeviceTypeName(const QString& code) const;
    // The model name of a type code in the current language, or the code itself
    // when the catalogue has no (or an empty) name for it.
    QString ModelNameOrCode(const QString& code) const;
    // Label slot for a property id; nullptr only for ids above 15.
    const TTextSlot* PropertyLabel(std::uint8_t id) const;
    // The ids of the properties labelled label in English or in Polish, in
    // ascending order (5 and 10 share "Firmware"); none for a text that labels
    // no property. What a row of a report saved in either language holds.
    QList<std::uint8_t> PropertyIdsLabelled(const QString& label) const;
    // Product name for a two-character Lantronix product id, or an empty text.
    QString LantronixProductName(const QString& id) const;

    bool IsTypeWithMemoryAndSpeed(const QString& code) const;
    bool IsTypeWithOnOffSpeed(const QString& code) const;
    bool IsTypeNamedOnModule(const QString& code) const;
    bool IsModuleTypeWithoutConfig(const QString& code) const;
    bool IsDeviceTypeWithoutConfig(const QString& code) const;

    void LoadEnglishTexts();
    void LoadPolishTexts();
    // Fills the texts of LangPolish, or English for any other id.
    void LoadTexts(std::uint8_t languageId);

    std::map<QString, const TTextSlot*> DeviceTypeNames;
    std::map<std::uint8_t, const TTextSlot*> PropertyLabels;
    std::map<QString, QString> LantronixProductNames;
    std::set<QString> TypesWithMemoryAndSpeed;
    std::set<QString> TypesWithOnOffSpeed;
    std::set<QString> TypesNamedOnModule;
    std::set<QString> ModuleTypesWithoutConfig;
    std::set<QString> DeviceTypesWithoutConfig;

private:
    void DataModuleCreate();
    void DataModuleDestroy();

    struct TModelTexts {
        QString English;
        QString Polish;
    };
    // English and Polish texts of sModelNames, in slot order, from the product list.
    std::array<TModelTexts, ModelNameSlotCount> FModelTexts;
    // PropertyIdsLabelled's table, from the labels' texts in both languages.
    std::map<QString, QList<std::uint8_t>> FIdsByLabel;
};

// The one data module of the process; set by whoever creates it (the program's
// start-up, or a test), reached by every other part through this pointer.
extern TDM* DM;
