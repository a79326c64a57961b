#include "catalogue.h"
#include "type_facts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <utility>

TDM* DM = nullptr;

namespace {

// The maker's product list as compiled into the program.
struct TProductModel {
    QStringList Codes;
    QString English;
    QString Polish;
};

struct TProductList {
    std::array<TProductModel, ModelNameSlotCount> Models;
    QStringList OtherDeviceCodes;
    QStringList TypesWithMemoryAndSpeed;
    QStringList TypesWithOnOffSpeed;
    QStringList TypesNamedOnModule;
    QStringList ModuleTypesWithoutConfig;
    QStringList DeviceTypesWithoutConfig;
};

const QString ProductListPath = QStringLiteral(":/catalogue/products.json");

// The product list is part of the program, not user input: a file that does not
// have the expected form is a build defect, so it stops the program at once.
[[noreturn]] void ProductListBroken(const QString& reason) {
    qFatal("%s: %s", qPrintable(ProductListPath), qPrintable(reason));
}

QString RequiredText(const QJsonObject& object, const QString& key, const QString& where) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        ProductListBroken(where + QStringLiteral(": \"") + key +
                          QStringLiteral("\" must be a non-empty string"));
    return value.toString();
}

QStringList Codes(const QJsonValue& value, const QString& where) {
    if (!value.isArray())
        ProductListBroken(where + QStringLiteral(" must be an array of type codes"));
    // Codes as devices report them once trimmed: 2 to 4 letters, digits or underscores.
    static const QRegularExpression codePattern(QStringLiteral("^[A-Za-z0-9_]{2,4}$"));
    QStringList codes;
    for (const QJsonValue& entry : value.toArray()) {
        const QString code = entry.toString();
        if (!entry.isString() || !codePattern.match(code).hasMatch())
            ProductListBroken(where + QStringLiteral(": invalid type code \"") + code + u'"');
        if (codes.contains(code))
            ProductListBroken(where + QStringLiteral(": type code listed twice: ") + code);
        codes.append(code);
    }
    return codes;
}

TProductList ReadProductList() {
    QFile file(ProductListPath);
    if (!file.open(QIODevice::ReadOnly))
        ProductListBroken(file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        ProductListBroken(error.errorString() + QStringLiteral(" at offset ") +
                          QString::number(error.offset));
    if (!document.isObject())
        ProductListBroken(QStringLiteral("the document must be an object"));
    const QJsonObject root = document.object();

    TProductList list;
    const QJsonArray models = root.value(QStringLiteral("models")).toArray();
    if (models.size() != ModelNameSlotCount)
        ProductListBroken(
            QStringLiteral("\"models\" must list exactly %1 model names").arg(ModelNameSlotCount));
    QStringList allCodes;
    const auto addCodes = [&allCodes](const QStringList& codes) {
        for (const QString& code : codes) {
            if (allCodes.contains(code))
                ProductListBroken(QStringLiteral("type code ") + code +
                                  QStringLiteral(" names two models"));
            allCodes.append(code);
        }
    };
    for (qsizetype i = 0; i < models.size(); ++i) {
        const QString where = QStringLiteral("models[%1]").arg(i);
        if (!models[i].isObject())
            ProductListBroken(where + QStringLiteral(" must be an object"));
        const QJsonObject model = models[i].toObject();
        TProductModel& entry = list.Models[static_cast<std::size_t>(i)];
        entry.Codes = Codes(model.value(QStringLiteral("codes")), where + QStringLiteral(".codes"));
        if (entry.Codes.isEmpty())
            ProductListBroken(where + QStringLiteral(" has no type code"));
        entry.English = RequiredText(model, QStringLiteral("en"), where);
        entry.Polish = RequiredText(model, QStringLiteral("pl"), where);
        addCodes(entry.Codes);
    }
    list.OtherDeviceCodes =
        Codes(root.value(QStringLiteral("otherDevice")), QStringLiteral("otherDevice"));
    addCodes(list.OtherDeviceCodes);

    const QJsonObject sets = root.value(QStringLiteral("sets")).toObject();
    const std::pair<const char16_t*, QStringList*> setFields[] = {
        {u"TypesWithMemoryAndSpeed", &list.TypesWithMemoryAndSpeed},
        {u"TypesWithOnOffSpeed", &list.TypesWithOnOffSpeed},
        {u"TypesNamedOnModule", &list.TypesNamedOnModule},
        {u"ModuleTypesWithoutConfig", &list.ModuleTypesWithoutConfig},
        {u"DeviceTypesWithoutConfig", &list.DeviceTypesWithoutConfig},
    };
    if (sets.size() != static_cast<qsizetype>(std::size(setFields)))
        ProductListBroken(QStringLiteral("\"sets\" must hold exactly the five type-code sets"));
    for (const auto& [name, members] : setFields) {
        const QString setName = QString::fromUtf16(name);
        if (!sets.contains(setName))
            ProductListBroken(QStringLiteral("missing set ") + setName);
        *members = Codes(sets.value(setName), setName);
        for (const QString& code : std::as_const(*members)) {
            if (!allCodes.contains(code))
                ProductListBroken(setName + QStringLiteral(": ") + code +
                                  QStringLiteral(" is not a catalogue code"));
        }
    }
    return list;
}

// Read and checked on first use, then shared by every data module of the process.
const TProductList& ProductList() {
    static const TProductList list = ReadProductList();
    return list;
}

std::set<QString> CodeSet(const QStringList& codes) {
    return std::set<QString>(codes.cbegin(), codes.cend());
}

// A slot with its fixed English and Polish texts.
struct TFixedText {
    TTextSlot* Slot;
    QStringView English;
    QStringView Polish;
};

// Every slot except the model names of the product list.
const TFixedText FixedTexts[] = {
    {&sLabelName, u"Name", u"Nazwa"},
    {&sLabelMAC, u"MAC", u"MAC"},
    {&sLabelIP, u"IP", u"IP"},
    {&sLabelMask, u"Mask", u"Maska podsieci"},
    {&sLabelGateway, u"Gateway", u"Brama podsieci"},
    {&sLabelFirmware, u"Firmware", u"Firmware"},
    {&sLabelPort, u"Port", u"Port"},
    {&sLabelProducer, u"Producer", u"Producent"},
    {&sLabelProductName, u"Product name", u"Nazwa produktu"},
    {&sLabelProtocolVersion, u"Protocol version", u"Wersja protokołu"},
    {&sLabelControllerFirmware, u"Firmware", u"Firmware"},
    {&sLabelHardware, u"Hardware", u"Hardware"},
    {&sLabelMemoryCapacity, u"Memory capacity [MB]", u"Pojemność pamięci [MB]"},
    {&sLabelCommSpeed, u"Comm speed", u"Prędkość komunikacji"},
    {&sLabelID, u"ID", u"ID"},
    {&sLabelStandaloneDevice, u"Standalone device", u"Samodzielne urządzenie"},

    {&sOtherDevice, u"Other device", u"Inne urządzenie"},
    {&sM1, u"M1", u"M1"},
    {&sM2, u"M2", u"M2"},
    {&sFindDevices, u"Find devices", u"Szukaj urządzeń"},
    {&sOpenConfig, u"Open config", u"Uruchom konfigurację urządzenia"},
    {&sAboutHint, u"About...", u"O programie..."},
    {&sUnrecognizedDevices, u"Unrecognized devices", u"Nierozpoznane urządzenia"},
    {&sUnknownDevice, u"Unknown device", u"Nieznane urządzenie"},
    {&sYes, u"Yes", u"Tak"},
    {&sNo, u"No", u"Nie"},
    {&sModuleProperties, u"Module properties", u"Właściwości modułu"},
    {&sDeviceProperties, u"Device properties", u"Właściwości urządzenia"},
    {&sConnectionProperties, u"Connection properties", u"Właściwości połączenia"},
    {&sNoAdminRights, u"You must have administrator privileges to run this application",
     u"Musisz mieć uprawnienia administratora aby uruchomić tą aplikację"},
    {&sDHCPOn, u"DHCP ON", u"DHCP włączone"},
    {&sTagline, u"WE LIGHT UP INFORMATION", u"ROZŚWIETLAMY INFORMACJĘ"},
    {&sAllRightsReserved, u"All rights reserved", u"Wszystkie prawa zastrzeżone"},
    {&sNotConfigurable, u"This device is not configurable.",
     u"To urządzenie nie posiada możliwości konfiguracji."},
    {&sType, u"Type", u"Typ"},
    {&sStatus, u"Status", u"Status"},
    {&sStatusUp, u"Up", u"Aktywne"},
    {&sStatusDown, u"Down", u"Nieaktywne"},
    {&sStatusTesting, u"Testing", u"Sprawdzane"},
    {&sStatusUnknown, u"Unknown", u"Nieznane"},
    {&sStatusDormant, u"Dormant", u"Uśpione"},
    {&sStatusNotPresent, u"Not present", u"Nieobecne"},
    {&sStatusLowLayerDown, u"Low layer down", u"Niższa warstwa nieaktywna"},
    {&sShowAllConnections, u"Show all network connections", u"Pokaż wszystkie połączenia sieciowe"},
    {&sPortUnusable,
     u"Discovery on UDP port %1 could not be used on address %2; the search went on without it.",
     u"Nie można było użyć wykrywania na porcie UDP %1 pod adresem %2; wyszukiwanie odbyło się "
     u"bez niego."},
    {&sOtherNetworks, u"Other networks", u"Inne sieci"},
    {&sSearchAddresses, u"Search addresses…", u"Szukaj pod adresami…"},
    {&sSearchAddressesPrompt,
     u"IPv4 addresses, ranges (10.1.2.10-10.1.2.60) and blocks (10.1.3.0/24), separated by commas "
     u"or spaces; at most %1 addresses. Every address gets the discovery requests directly, "
     u"through the routes of this PC; the connections are searched as usual.",
     u"Adresy IPv4, zakresy (10.1.2.10-10.1.2.60) i bloki (10.1.3.0/24), rozdzielone przecinkami "
     u"lub spacjami; najwyżej %1 adresów. Każdy adres otrzyma zapytania wykrywania bezpośrednio, "
     u"przez trasy tego komputera; połączenia zostaną przeszukane jak zwykle."},
    {&sAddressListEmpty, u"Enter at least one address.", u"Wpisz co najmniej jeden adres."},
    {&sAddressBadItem, u"\"%1\" is not an IPv4 address, range or block.",
     u"„%1” nie jest adresem IPv4, zakresem ani blokiem adresów."},
    {&sAddressReversed, u"The range \"%1\" ends before it starts.",
     u"Zakres „%1” kończy się przed swoim początkiem."},
    {&sAddressNotUnicast,
     u"\"%1\" holds a zero, broadcast or multicast address, which cannot be searched.",
     u"„%1” obejmuje adres zerowy, rozgłoszeniowy lub grupowy, których nie można przeszukać."},
    {&sAddressTooMany, u"The list holds %1 addresses; at most %2 can be searched at once.",
     u"Lista obejmuje %1 adresów; jednorazowo można przeszukać najwyżej %2."},
    {&sAddresses, u"Addresses", u"Adresy"},
    {&sSubnet, u"Subnet", u"Podsieć"},
    {&sOutsideSubnet, u"outside %1", u"poza %1"},
    {&sNote, u"Note", u"Notatka"},
    {&sEditNote, u"Edit note…", u"Edytuj notatkę…"},
    {&sNotePrompt, u"Note for the module %1 (at most %2 characters; empty removes it):",
     u"Notatka dla modułu %1 (najwyżej %2 znaków; pusta usuwa notatkę):"},
    {&sNoteNeedsMAC, u"This module sent no hardware address, so no note can be kept for it.",
     u"Ten moduł nie podał adresu sprzętowego, więc nie można zachować dla niego notatki."},
    {&sLastSearch, u"Last search", u"Ostatnie wyszukiwanie"},
    {&sNewModule, u"new", u"nowy"},
    {&sLostModule, u"not found in the last search", u"nieznaleziony w ostatnim wyszukiwaniu"},
    {&sClearLost, u"Clear modules not found", u"Usuń nieznalezione moduły"},
    {&sSaveReport, u"Save report…", u"Zapisz raport…"},
    {&sReportFilterCSV, u"CSV table (*.csv)", u"Tabela CSV (*.csv)"},
    {&sReportFilterJSON, u"JSON document (*.json)", u"Dokument JSON (*.json)"},
    {&sReportFilterHTML, u"Web page (*.html)", u"Strona WWW (*.html)"},
    {&sReportNotSaved, u"The report could not be saved to %1: %2",
     u"Nie udało się zapisać raportu do %1: %2"},
    {&sOpenReport, u"The report is saved. Open it in the browser?",
     u"Raport został zapisany. Otworzyć go w przeglądarce?"},
    {&sReportTitle, u"Trovix report", u"Raport Trovix"},
    {&sReportCreated, u"Created %1 on the computer %2", u"Utworzony %1 na komputerze %2"},
    {&sNoModules, u"No modules found", u"Nie znaleziono modułów"},
    {&sColConnection, u"Connection", u"Połączenie"},
    {&sColConnectionAddress, u"Connection address", u"Adres połączenia"},
    {&sColModuleAddress, u"Module address", u"Adres modułu"},
    {&sColModule, u"Module", u"Moduł"},
    {&sColDevice, u"Device", u"Urządzenie"},
    {&sColModuleFirmware, u"Module firmware", u"Firmware modułu"},
    {&sColDeviceFirmware, u"Device firmware", u"Firmware urządzenia"},

    // What each module's state is.
    {&sController, u"Controller", u"Sterownik"},
    {&sControllerAsking, u"asking…", u"odpytywanie…"},
    {&sControllerNoAnswer, u"no answer", u"brak odpowiedzi"},
    {&sControllerAnswered, u"answered", u"odpowiedział"},
    {&sControllerNotAsked, u"not asked", u"nieodpytywany"},
    {&sUnknownDeviceCode, u"Unknown device %1", u"Nieznane urządzenie %1"},
    {&sFoundAgain, u"found again", u"znaleziony ponownie"},
    {&sLabelQELID, u"QEL ID", u"ID QEL"},
    {&sLabelLantronixProduct, u"Lantronix product", u"Produkt Lantronix"},
    {&sLabelProtocolFirmware, u"%1 firmware", u"Firmware %1"},

    {&sAddressConflict, u"Address conflict", u"Konflikt adresów"},
    {&sAlsoMACs, u"also %1", u"także %1"},
    {&sConflictMark, u"address conflict", u"konflikt adresów"},
    {&sAndMoreMACs, u"and %n more|and %n more", u"i %n inny|i %n inne|i %n innych"},
    {&sSharedAnswer, u"Device's answer", u"Odpowiedź urządzenia"},
    {&sSharedAnswerFrom, u"may come from any module at %1",
     u"może pochodzić od dowolnego modułu pod adresem %1"},
    {&sPageNotOpened,
     u"The system could not open the module's page in a web browser. Its address:\n%1",
     u"System nie mógł otworzyć strony modułu w przeglądarce. Jej adres:\n%1"},
    {&sReportNotOpened,
     u"The system could not open the report in a web browser. It is saved as:\n%1",
     u"System nie mógł otworzyć raportu w przeglądarce. Zapisano go jako:\n%1"},
    {&sSettingsNotOpened, u"No editor of network connections could be started. Tried:\n%1",
     u"Nie udało się uruchomić edytora połączeń sieciowych. Próbowano:\n%1"},
    {&sSendFailed,
     u"The search requests could not be sent from %1: %2. Modules there may be missing.",
     u"Nie udało się wysłać zapytań wyszukiwania z adresu %1: %2. Może brakować modułów."},
    {&sSendFailedByAddress,
     u"The search requests to the addresses could not all be sent: %1. Modules there may be "
     u"missing.",
     u"Nie udało się wysłać wszystkich zapytań wyszukiwania pod adresy: %1. Może brakować "
     u"modułów."},
    {&sNeighbourTableFull,
     u"The system's neighbour table overflowed during the search, and the system then drops "
     u"datagrams it reports as sent: modules may be missing. More than about 1000 modules need "
     u"a larger table (on Linux: sysctl net.ipv4.neigh.default.gc_thresh3).",
     u"Tablica sąsiadów systemu przepełniła się podczas wyszukiwania, a system odrzuca wtedy "
     u"datagramy zgłoszone jako wysłane: może brakować modułów. Ponad około 1000 modułów "
     u"wymaga większej tablicy (w Linuksie: sysctl net.ipv4.neigh.default.gc_thresh3)."},
    {&sTimeRanOut,
     u"The search's time ran out before %1 controllers answered; they are shown as not "
     u"answering.",
     u"Czas wyszukiwania minął, zanim odpowiedziały sterowniki (%1); są pokazane jako "
     u"nieodpowiadające."},
    {&sTooManyAtAddress, u"%1 %2; %3.", u"Pod adresem %1 %2; %3."},
    {&sAnsweredWithMACs,
     u"answered with %n different hardware address|answered with %n different hardware "
     u"addresses",
     u"odpowiedział %n adres sprzętowy|odpowiedziały %n różne adresy sprzętowe|odpowiedziało %n "
     u"różnych adresów sprzętowych"},
    {&sMACsListed, u"%n is listed|%n are listed",
     u"na liście jest %n|na liście są %n|na liście jest %n"},
    {&sNoConnection, u"No network connection", u"Brak połączenia sieciowego"},

    // The network settings of a Digi module over ADDP.
    {&sNetworkSettings, u"Network settings…", u"Ustawienia sieci…"},
    {&sRestartModule, u"Restart module", u"Uruchom ponownie moduł"},
    {&sNetworkSettingsTitle, u"Network settings of the module %1", u"Ustawienia sieci modułu %1"},
    {&sUseDHCP, u"Obtain the address automatically (DHCP)", u"Uzyskaj adres automatycznie (DHCP)"},
    {&sUseStaticAddress, u"Use this address:", u"Użyj tego adresu:"},
    {&sADDPPassword, u"Password", u"Hasło"},
    {&sRestartAfterwards, u"Restart the module afterwards", u"Uruchom ponownie moduł po zmianie"},
    {&sBadIPv4Address, u"\"%1\" is not an IPv4 address.", u"„%1” nie jest adresem IPv4."},
    {&sBadSubnetMask, u"\"%1\" is not a subnet mask (from 255.0.0.0 to 255.255.255.252).",
     u"„%1” nie jest maską podsieci (od 255.0.0.0 do 255.255.255.252)."},
    {&sAddressNotHost, u"%1 cannot be the address of a module in this subnet.",
     u"%1 nie może być adresem modułu w tej podsieci."},
    {&sGatewayOutside, u"The gateway %1 is not another address in the module's subnet %2.",
     u"Brama %1 nie jest innym adresem w podsieci modułu %2."},
    {&sPasswordTooLong, u"The password is longer than %1 characters.",
     u"Hasło jest dłuższe niż %1 znaków."},
    {&sADDPSending, u"Sending to the module…", u"Wysyłanie do modułu…"},
    {&sADDPDone, u"Done: the module took the settings.", u"Gotowe: moduł przyjął ustawienia."},
    {&sADDPDoneRestarting, u"Done: the module restarts.", u"Gotowe: moduł uruchamia się ponownie."},
    {&sADDPWrongPassword, u"Wrong password: the module changed nothing.",
     u"Błędne hasło: moduł niczego nie zmienił."},
    {&sADDPRefused, u"The module refused the value and changed nothing.",
     u"Moduł odrzucił wartość i niczego nie zmienił."},
    {&sADDPNoAnswer, u"No answer from the module (asked twice, 3 s each time).",
     u"Brak odpowiedzi modułu (dwie próby, po 3 s)."},
    {&sADDPNotSent, u"The request could not be sent from the connection %1.",
     u"Nie udało się wysłać zapytania przez połączenie %1."},
    {&sSearchAgainIn, u"The module restarts; searching again in %1 s.",
     u"Moduł uruchamia się ponownie; ponowne wyszukiwanie za %1 s."},
    {&sSearchNow, u"Search now", u"Szukaj teraz"},
    {&sModuleNotFoundAgain, u"The module %1 was not found again.",
     u"Nie odnaleziono ponownie modułu %1."},
    {&sModuleFoundAgain, u"The module %1 answers at %2.", u"Moduł %1 odpowiada pod adresem %2."},
    {&sConfirmRestart, u"Restart the module %1 now?", u"Uruchomić ponownie moduł %1 teraz?"},
    {&sADDPModuleNotFound, u"The module %1 was not found by a search on this PC's connections.",
     u"Wyszukiwanie na połączeniach tego komputera nie znalazło modułu %1."},

    // An ADDP request stopped while it was out.
    {&sStop, u"Stop", u"Zatrzymaj"},
    {&sADDPStoppedSettings,
     u"Stopped before the module answered: it may have taken the new settings all the same.",
     u"Zatrzymano przed odpowiedzią modułu: mimo to mógł przyjąć nowe ustawienia."},
    {&sADDPStoppedRestart,
     u"Stopped before the module answered: it may be restarting all the same.",
     u"Zatrzymano przed odpowiedzią modułu: mimo to może się właśnie uruchamiać ponownie."},
    {&sADDPStoppedBeforeSending, u"Stopped before anything was sent: the module changed nothing.",
     u"Zatrzymano przed wysłaniem czegokolwiek: moduł niczego nie zmienił."},

    // The window at the keyboard.
    {&sCopyValue, u"Copy", u"Kopiuj"},
    {&sSwitchLanguage, u"Switch language", u"Zmień język"},
    {&sContextMenu, u"Context menu", u"Menu kontekstowe"},
    {&sDeviceTreeName, u"Connections and modules", u"Połączenia i moduły"},
    {&sPropertyListName, u"Properties", u"Właściwości"},
    {&sLanguagePolish, u"Polish", u"Polski"},
    {&sLanguageEnglish, u"English", u"Angielski"},

    // A saved report read as the record of a site.
    {&sRecordMissing, u"There is no file %1.", u"Nie ma pliku %1."},
    {&sRecordNotAFile, u"%1 is not a file.", u"%1 nie jest plikiem."},
    {&sRecordNotRead, u"The report %1 could not be read: %2",
     u"Nie udało się odczytać raportu %1: %2"},
    {&sRecordTooLarge, u"The file %1 is larger than %2 MB: too large for a Trovix report.",
     u"Plik %1 ma ponad %2 MB: za duży jak na raport Trovix."},
    {&sRecordNotJSON, u"The file %1 is not a JSON document (error at byte %2).",
     u"Plik %1 nie jest dokumentem JSON (błąd w bajcie %2)."},
    {&sRecordNotReport,
     u"The file %1 is not a Trovix report: %2 is missing or not as a report has it.",
     u"Plik %1 nie jest raportem Trovix: %2 nie istnieje albo nie ma postaci, jaką ma w raporcie."},
    {&sRecordNewer,
     u"The report %1 was saved by a newer version of Trovix (report version %2; this version "
     u"reads versions up to %3).",
     u"Raport %1 zapisała nowsza wersja programu Trovix (wersja raportu %2; ta wersja odczytuje "
     u"wersje do %3)."},

    // The window at the keyboard and on small screens.
    {&sCopyRow, u"Copy the whole line", u"Kopiuj cały wiersz"},
};

} // namespace

TDM::TDM(TConfigPersistence persistence) : Config(persistence), Notes(persistence) {
    DataModuleCreate();
    if (DM == nullptr)
        DM = this;
}

TDM::~TDM() {
    if (DM == this)
        DM = nullptr;
    DataModuleDestroy();
    // Config is destroyed after this body, so the language is saved last.
}

void TDM::DataModuleCreate() {
    const TProductList& products = ProductList();
    for (std::size_t i = 0; i < products.Models.size(); ++i) {
        const TProductModel& model = products.Models[i];
        FModelTexts[i] = {model.English, model.Polish};
        for (const QString& code : model.Codes)
            DeviceTypeNames.emplace(code, &sModelNames[i]);
    }
    for (const QString& code : products.OtherDeviceCodes)
        DeviceTypeNames.emplace(code, &sOtherDevice);

    TypesWithMemoryAndSpeed = CodeSet(products.TypesWithMemoryAndSpeed);
    TypesWithOnOffSpeed = CodeSet(products.TypesWithOnOffSpeed);
    TypesNamedOnModule = CodeSet(products.TypesNamedOnModule);
    ModuleTypesWithoutConfig = CodeSet(products.ModuleTypesWithoutConfig);
    DeviceTypesWithoutConfig = CodeSet(products.DeviceTypesWithoutConfig);

    PropertyLabels = {
        {0, &sLabelName},
        {1, &sLabelMAC},
        {2, &sLabelIP},
        {3, &sLabelMask},
        {4, &sLabelGateway},
        {5, &sLabelFirmware},
        {6, &sLabelPort},
        {7, &sLabelProducer},
        {8, &sLabelProductName},
        {9, &sLabelProtocolVersion},
        {10, &sLabelControllerFirmware},
        {11, &sLabelHardware},
        {12, &sLabelMemoryCapacity},
        {13, &sLabelCommSpeed},
        {14, &sLabelID},
        {15, &sLabelStandaloneDevice},
    };

    // Both languages' labels at once: a report's rows carry the labels of the
    // language it was saved in.
    for (const auto& [id, slot] : PropertyLabels) {
        for (const TFixedText& text : FixedTexts) {
            if (text.Slot != slot)
                continue;
            for (const QStringView label : {text.English, text.Polish}) {
                QList<std::uint8_t>& ids = FIdsByLabel[label.toString()];
                if (!ids.contains(id))
                    ids.append(id);
            }
        }
    }

    LantronixProductNames = {
        {QStringLiteral("XC"), QStringLiteral("XChip")},
        {QStringLiteral("XD"), QStringLiteral("XChip Direct")},
        {QStringLiteral("A1"), QStringLiteral("XPort AR")},
        {QStringLiteral("X7"), QStringLiteral("XPort Direct")},
        {QStringLiteral("X8"), QStringLiteral("XPort Direct+")},
        {QStringLiteral("E5"), QStringLiteral("XPort Pro")},
        {QStringLiteral("X1"), QStringLiteral("XPort - 01")},
        {QStringLiteral("X4"), QStringLiteral("XPort - 01")},
        {QStringLiteral("X5"), QStringLiteral("XPort - 03/04")},
        {QStringLiteral("X2"), QStringLiteral("XPort - 03/04")},
        {QStringLiteral("X3"), QStringLiteral("XPort 485")},
        {QStringLiteral("XA"), QStringLiteral("XPort - IAP")},
        {QStringLiteral("W8"), QStringLiteral("MatchPort - b/g")},
        {QStringLiteral("A8"), QStringLiteral("MatchPort AR")},
        {QStringLiteral("A9"), QStringLiteral("MatchPort b/g Pro")},
    };
}

void TDM::DataModuleDestroy() {
    DeviceTypeNames.clear();
    PropertyLabels.clear();
    LantronixProductNames.clear();
    FIdsByLabel.clear();
    TypesWithMemoryAndSpeed.clear();
    TypesWithOnOffSpeed.clear();
    TypesNamedOnModule.clear();
    ModuleTypesWithoutConfig.clear();
    DeviceTypesWithoutConfig.clear();
}

const TTextSlot* TDM::FindDeviceTypeName(const QString& code) const {
    const auto it = DeviceTypeNames.find(code);
    return it != DeviceTypeNames.end() ? it->second : nullptr;
}

QString TDM::ModelNameOrCode(const QString& code) const {
    if (const TTextSlot* slot = FindDeviceTypeName(code)) {
        QString name = slot->Text();
        if (!name.isEmpty())
            return name;
    }
    return code;
}

const TTextSlot* TDM::PropertyLabel(std::uint8_t id) const {
    const auto it = PropertyLabels.find(id);
    return it != PropertyLabels.end() ? it->second : nullptr;
}

QList<std::uint8_t> TDM::PropertyIdsLabelled(const QString& label) const {
    const auto it = FIdsByLabel.find(label);
    return it != FIdsByLabel.end() ? it->second : QList<std::uint8_t>();
}

QString TDM::LantronixProductName(const QString& id) const {
    const auto it = LantronixProductNames.find(id);
    return it != LantronixProductNames.end() ? it->second : QString();
}

bool TDM::IsTypeWithMemoryAndSpeed(const QString& code) const {
    return TypesWithMemoryAndSpeed.contains(code);
}

bool TDM::IsTypeWithOnOffSpeed(const QString& code) const {
    return TypesWithOnOffSpeed.contains(code);
}

bool TDM::IsTypeNamedOnModule(const QString& code) const {
    return TypesNamedOnModule.contains(code);
}

bool TDM::IsModuleTypeWithoutConfig(const QString& code) const {
    return ModuleTypesWithoutConfig.contains(code);
}

bool TDM::IsDeviceTypeWithoutConfig(const QString& code) const {
    return DeviceTypesWithoutConfig.contains(code);
}

void TDM::LoadEnglishTexts() {
    LoadTexts(LangEnglish);
}

void TDM::LoadPolishTexts() {
    LoadTexts(LangPolish);
}

void TDM::LoadTexts(std::uint8_t languageId) {
    const bool polish = languageId == LangPolish;
    // One fill: readers on other threads see either the old or the new language
    // in every slot they copy, never a text being replaced.
    TTextFill fill;
    for (const TFixedText& text : FixedTexts)
        fill.Set(*text.Slot, (polish ? text.Polish : text.English).toString());
    for (std::size_t i = 0; i < sModelNames.size(); ++i)
        fill.Set(sModelNames[i], polish ? FModelTexts[i].Polish : FModelTexts[i].English);
}

bool IsTypeWithMemoryAndSpeed(const QString& code) {
    return DM->IsTypeWithMemoryAndSpeed(code);
}

bool IsTypeNamedOnModule(const QString& code) {
    return DM->IsTypeNamedOnModule(code);
}
