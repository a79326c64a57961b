#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

enum class TConfigPersistence {
    LoadAndSave, // the window application: load at start, save at shutdown
    LoadOnly,    // tools that read the user's choice but never change it
};

// The one stored setting: the interface language. Stored per user with
// QSettings (organization "QEL Technology", application "Trovix", key
// "2/Config/LanguageID").
class TAppConfig {
public:
    explicit TAppConfig(TConfigPersistence persistence = TConfigPersistence::LoadAndSave);
    ~TAppConfig();
    TAppConfig(const TAppConfig&) = delete;
    TAppConfig& operator=(const TAppConfig&) = delete;

    void Load();
    void Save() const;

    // 0: no language chosen yet; 9 English; 21 Polish. Loaded as the low 8 bits
    // of the stored number; a stored value that is not a number counts as unset.
    std::uint8_t LanguageID = 0;
    // The last list of addresses searched by address, as the user wrote it
    // (key "2/Config/Addresses"); empty when none was used yet.
    QString Addresses;
    // The folder of the last report saved, where the next save starts (key
    // "2/Config/ReportFolder"); empty when none was saved yet.
    QString ReportFolder;
    // Read, never written: the password ADDP modules ship with (key
    // "2/Config/ADDPDefaultPassword", "dbps" unless set), offered where no
    // other is given; and how long a restarted module takes before it
    // answers again (key "2/Config/ModuleRestartSeconds", 0 to 600, default 15).
    QByteArray ADDPDefaultPassword;
    int ModuleRestartSeconds = DefaultModuleRestartSeconds;

    // The main window's place on the desktop when it last closed: its normal
    // (not maximized) geometry without the frame (keys "2/Config/WindowLeft",
    // "WindowTop", "WindowWidth", "WindowHeight"; null when never stored or not
    // a usable rectangle) and whether it was maximized ("2/Config/WindowMaximized").
    QRect WindowGeometry;
    bool WindowMaximized = false;

    // The main window's module table: its columns in the order shown, each
    // as its code and its width ("ip:120"; key "2/Config/TableColumns"), and
    // the column it is sorted by and whether downwards (keys
    // "2/Config/TableSortColumn", "2/Config/TableSortDescending"). Empty
    // until the user changes them; what the window cannot read it ignores.
    QStringList TableColumns;
    QString TableSortColumn;
    bool TableSortDescending = false;

    static constexpr int DefaultModuleRestartSeconds = 15;
    static constexpr int MaxModuleRestartSeconds = 600;

private:
    TConfigPersistence FPersistence;
};

// The system's primary language id: 21 for Polish, 9 for English, another
// non-zero value for any other language (from QLocale::system()).
std::uint8_t SystemLanguageID();

// What SystemLanguageID() gives for every language other than Polish and
// English (the C/POSIX locale included): the platform's id of the invariant
// language, which the first-language rule treats as English.
inline constexpr std::uint8_t LangOther = 0x7F;

// The first-language rule: an unset stored id takes the system's; 21 gives
// Polish, every other value English. Returns LangPolish or LangEnglish.
std::uint8_t ChooseFirstLanguage(std::uint8_t storedId, std::uint8_t systemId);
