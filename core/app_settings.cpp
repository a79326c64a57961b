/*
 * Keeps the user's choices in memory between a load at construction and, in LoadAndSave mode, a
 * save at destruction. Load checks what it reads and replaces unusable numbers with defaults, so
 * callers need not check them again. Save writes back the choices a run can change and leaves the
 * module password and the restart time as they are stored. Two free functions pick the first
 * interface language from the stored and the system's id.
 */
#include "app_settings.h"

#include "settings_format.h"
#include "texts.h"

#include <QLocale>
#include <QSettings>
#include <QVariant>

namespace {

QString LanguageIDKey() {
    return QStringLiteral("2/Config/LanguageID");
}

QString AddressesKey() {
    return QStringLiteral("2/Config/Addresses");
}

QString ReportFolderKey() {
    return QStringLiteral("2/Config/ReportFolder");
}

QString ADDPDefaultPasswordKey() {
    return QStringLiteral("2/Config/ADDPDefaultPassword");
}

QString ModuleRestartSecondsKey() {
    return QStringLiteral("2/Config/ModuleRestartSeconds");
}

// The main window's module table.
QString TableKey(const char* name) {
    return QStringLiteral("2/Config/Table") + QLatin1String(name);
}

// The main window's place.
QString WindowKey(const char* name) {
    return QStringLiteral("2/Config/Window") + QLatin1String(name);
}

// One missing or non-numeric value gives a null rectangle, so a partly stored place is not used.
// Negative Left and Top are accepted; a width or height of 0 or less is not.
QRect LoadWindowGeometry(const QSettings& settings) {
    int values[4] = {};
    const char* names[4] = {"Left", "Top", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = settings.value(WindowKey(names[i])).toInt(&ok);
        if (!ok)
            return {};
    }
    const QRect geometry(values[0], values[1], values[2], values[3]);
    return geometry.width() > 0 && geometry.height() > 0 ? geometry : QRect();
}

void SaveWindowGeometry(QSettings& settings, const QRect& geometry, bool maximized) {
    // A run that has no geometry leaves the place stored by an earlier run untouched.
    if (geometry.isEmpty())
        return;
    settings.setValue(WindowKey("Left"), geometry.x());
    settings.setValue(WindowKey("Top"), geometry.y());
    settings.setValue(WindowKey("Width"), geometry.width());
    settings.setValue(WindowKey("Height"), geometry.height());
    settings.setValue(WindowKey("Maximized"), maximized);
}

} // namespace

TAppConfig::TAppConfig(TConfigPersistence persistence) : FPersistence(persistence) {
    Load();
}

TAppConfig::~TAppConfig() {
    if (FPersistence == TConfigPersistence::LoadAndSave)
        Save();
}

void TAppConfig::Load() {
    // Reset first, because the early return below on an unset language would otherwise keep the
    // value of a previous Load.
    LanguageID = 0;
    const QSettings settings = OpenUserSettings();
    Addresses = settings.value(AddressesKey()).toString();
    ReportFolder = settings.value(ReportFolderKey()).toString();
    ADDPDefaultPassword =
        settings.value(ADDPDefaultPasswordKey(), QStringLiteral("dbps")).toString().toUtf8();
    bool restartOk = false;
    const int restart = settings.value(ModuleRestartSecondsKey()).toInt(&restartOk);
    ModuleRestartSeconds = restartOk && restart >= 0 && restart <= MaxModuleRestartSeconds
                               ? restart
                               : DefaultModuleRestartSeconds;
    WindowGeometry = LoadWindowGeometry(settings);
    // Without a usable rectangle the window is not maximized either, whatever is stored.
    WindowMaximized = WindowGeometry.isValid() && settings.value(WindowKey("Maximized")).toBool();
    TableColumns = settings.value(TableKey("Columns")).toStringList();
    TableSortColumn = settings.value(TableKey("SortColumn")).toString();
    TableSortDescending = settings.value(TableKey("SortDescending")).toBool();
    // Read last: the return for an unset language must not skip the other settings.
    const QVariant value = settings.value(LanguageIDKey());
    if (!value.isValid())
        return;
    // The stored value is a 32-bit number; only its low 8 bits, the primary
    // language, matter. Anything that does not read as an integer counts as unset.
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // A stored 1045 (0x0415) gives 0x15, which is 21, Polish; 1033 (0x0409) gives 9, English.
    if (ok)
        LanguageID = static_cast<std::uint8_t>(number & 0xFF);
}

void TAppConfig::Save() const {
    // A settings file that cannot be written is silently left alone: the next
    // run falls back to what an earlier run stored, or to the system language.
    QSettings settings = OpenUserSettings();
    settings.setValue(LanguageIDKey(), static_cast<uint>(LanguageID));
    // An empty text removes its key, so the next Load finds nothing and yields an empty string
    // again.
    if (Addresses.isEmpty())
        settings.remove(AddressesKey());
    else
        settings.setValue(AddressesKey(), Addresses);
    if (ReportFolder.isEmpty())
        settings.remove(ReportFolderKey());
    else
        settings.setValue(ReportFolderKey(), ReportFolder);
    SaveWindowGeometry(settings, WindowGeometry, WindowMaximized);
    // The sort settings are written together with the columns: while no columns are set, a changed
    // sort column is not stored.
    if (!TableColumns.isEmpty()) {
        settings.setValue(TableKey("Columns"), TableColumns);
        settings.setValue(TableKey("SortColumn"), TableSortColumn);
        settings.setValue(TableKey("SortDescending"), TableSortDescending);
    }
    settings.sync();
}

std::uint8_t SystemLanguageID() {
    switch (QLocale::system().language()) {
    case QLocale::Polish:
        return LangPolish;
    case QLocale::English:
        return LangEnglish;
    default:
        return LangOther;
    }
}

std::uint8_t ChooseFirstLanguage(std::uint8_t storedId, std::uint8_t systemId) {
    const std::uint8_t id = storedId != 0 ? storedId : systemId;
    return id == LangPolish ? LangPolish : LangEnglish;
}
