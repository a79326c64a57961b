/*
 * Builds the lookup tables of the data module and switches the interface texts between English and
 * Polish. The product list, a JSON resource, is parsed and checked once per process; each TDM then
 * copies from it the model names, the map from type codes to text slots and five sets of codes.
 * The code and label maps hold pointers to shared text slots, so a language switch refills the
 * slots and leaves the maps alone. The constructor fills no slot: LoadEnglishTexts or
 * LoadPolishTexts has to run before names and labels are shown.
 */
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

// The TDM that the free functions at the end go through; null until one is constructed and again
// after that one is destroyed. It does not own the object. It is a plain pointer without a lock,
// so creating or destroying the registered TDM must not overlap with its use on another thread.
TDM* DM = nullptr;

namespace {

// The maker's product list as compiled into the program.
struct TProductModel {
    // The type codes that share this name. ReadProductList rejects a model with no code and a code
    // that occurs in two models, so a code leads to exactly one entry.
    QStringList Codes;
    // Both names are non-empty once ReadProductList has returned, because RequiredText stops the
    // program otherwise.
    QString English;
    QString Polish;
};

// The parsed form of the resource, held once per process behind ProductList().
// TDM::DataModuleCreate copies what it needs out of it, so clearing a TDM's tables does not touch
// this list and a later TDM can be built from it again.
struct TProductList {
    // The position matters: entry i supplies the texts of slot sModelNames[i]. Reordering the
    // models in the resource moves names between slots, but codes and names move together, so
    // lookups by code still give the same name.
    std::array<TProductModel, ModelNameSlotCount> Models;
    // Codes that are known but have no model name of their own; they all lead to the one slot
    // sOtherDevice. Unlike a model's code list, this one may be empty.
    QStringList OtherDeviceCodes;
    // This and the four lists below hold codes that must also occur in Models or OtherDeviceCodes.
    // One code may be in several of them, and a list may be empty.
    QStringList TypesWithMemoryAndSpeed;
    QStringList TypesWithOnOffSpeed;
    QStringList TypesNamedOnModule;
    QStringList ModuleTypesWithoutConfig;
    QStringList DeviceTypesWithoutConfig;
};

// The ":/" prefix makes QFile read from the Qt resources linked into the program, so no file on
// disk is involved. The path also opens the message of each failed check.
const QString ProductListPath = QStringLiteral(":/catalogue/products.json");

// The product list is part of the program, not user input: a file that does not
// have the expected form is a build defect, so it stops the program at once.
[[noreturn]] void ProductListBroken(const QString& reason) {
    // qFatal ends the process, and [[noreturn]] tells the compiler so. The checks below rely on
    // it: they call this function and go straight on with no return or else, because the code
    // after a failed check is not reached.
    qFatal("%s: %s", qPrintable(ProductListPath), qPrintable(reason));
}

// Reads one mandatory text of a JSON object. The parameter where names the object in the message,
// for example models[3], so that a broken entry can be found in the resource.
QString RequiredText(const QJsonObject& object, const QString& key, const QString& where) {
    const QJsonValue value = object.value(key);
    // An absent key gives an undefined value, for which isString() is false, so a missing key, a
    // value of another type and an empty string all end in the same message. A text of blanks
    // passes.
    if (!value.isString() || value.toString().isEmpty())
        ProductListBroken(where + QStringLiteral(": \"") + key +
                          QStringLiteral("\" must be a non-empty string"));
    return value.toString();
}

// Turns a JSON array into a list of codes and keeps its order. It compares codes within this one
// array only, because the same code may rightly occur in a model and in several sets;
// ReadProductList checks the lists against each other.
QStringList Codes(const QJsonValue& value, const QString& where) {
    // An absent key arrives here as an undefined value and fails this test, so leaving a list out
    // is an error while an empty array is accepted. Where at least one code is needed, the caller
    // tests for it.
    if (!value.isArray())
        ProductListBroken(where + QStringLiteral(" must be an array of type codes"));
    // Codes as devices report them once trimmed: 2 to 4 letters, digits or underscores.
    static const QRegularExpression codePattern(QStringLiteral("^[A-Za-z0-9_]{2,4}$"));
    QStringList codes;
    for (const QJsonValue& entry : value.toArray()) {
        // toString() gives a null string for an entry that is not a string. The isString() test
        // below therefore decides first, and the message for such an entry shows an empty code.
        const QString code = entry.toString();
        // The pattern is case-sensitive in effect: it accepts both cases and changes neither, so
        // "ab" and "AB" are two different codes here and in the lookups by code set. "A" and
        // "ABCDE" are rejected for their length, "A-1" for its hyphen.
        if (!entry.isString() || !codePattern.match(code).hasMatch())
            ProductListBroken(where + QStringLiteral(": invalid type code \"") + code + u'"');
        // A repeated code would do no harm in a set, but it points to a typing error in which
        // another code was meant, and stopping here shows it.
        if (codes.contains(code))
            ProductListBroken(where + QStringLiteral(": type code listed twice: ") + code);
        codes.append(code);
    }
    return codes;
}

// Reads the resource and checks it as a whole before anything uses it. The order counts: the model
// codes and the other-device codes are gathered first, because the sets are then checked against
// the gathered codes. It either returns a complete list or ends the program, so callers have no
// error to handle.
TProductList ReadProductList() {
    QFile file(ProductListPath);
    if (!file.open(QIODevice::ReadOnly))
        ProductListBroken(file.errorString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Tested before the document is used, because after a parse error fromJson returns a null
    // document, which would be reported below as not being an object and hide the position of the
    // mistake.
    if (error.error != QJsonParseError::NoError)
        ProductListBroken(error.errorString() + QStringLiteral(" at offset ") +
                          QString::number(error.offset));
    // JSON whose top level is an array parses without error too. object() would then return an
    // empty object, and the next check would blame the number of models instead of the real cause.
    if (!document.isObject())
        ProductListBroken(QStringLiteral("the document must be an object"));
    const QJsonObject root = document.object();

    TProductList list;
    // A missing "models", or one that is not an array, becomes an empty array here, and the size
    // test that follows rejects it; it needs no check of its own.
    const QJsonArray models = root.value(QStringLiteral("models")).toArray();
    // The number must match the slots exactly. With more models the loop below would index past
    // the end of list.Models; with fewer, some slots would be left without codes and texts. Adding
    // a model to the resource therefore means raising ModelNameSlotCount as well.
    if (models.size() != ModelNameSlotCount)
        ProductListBroken(
            QStringLiteral("\"models\" must list exactly %1 model names").arg(ModelNameSlotCount));
    // The codes met so far in the models and the other-device list. It serves twice: to find a
    // code claimed by two of them, and later as the list of known codes for the sets.
    QStringList allCodes;
    // Takes a list that Codes() has already checked for repeats within itself, so a match found
    // here comes from an earlier list. With "AB" in models[0] and again in models[3], both pass
    // Codes(), and the call for models[3] stops the program.
    const auto addCodes = [&allCodes](const QStringList& codes) {
        for (const QString& code : codes) {
            // Two owners would make the name depend on the order of the resource: DataModuleCreate
            // fills its map with emplace, which keeps the first entry for a key and drops later
            // ones.
            if (allCodes.contains(code))
                ProductListBroken(QStringLiteral("type code ") + code +
                                  QStringLiteral(" names two models"));
            allCodes.append(code);
        }
    };
    // The index counts from 0 and goes into the messages as it is, so models[0] is the first entry
    // of the array.
    for (qsizetype i = 0; i < models.size(); ++i) {
        const QString where = QStringLiteral("models[%1]").arg(i);
        // Without this test toObject() would turn another kind of value into an empty object, and
        // the message would complain about its codes instead.
        if (!models[i].isObject())
            ProductListBroken(where + QStringLiteral(" must be an object"));
        const QJsonObject model = models[i].toObject();
        // The size test above keeps i inside the array, so the index needs no check here. The
        // reference fills the entry in place.
        TProductModel& entry = list.Models[static_cast<std::size_t>(i)];
        entry.Codes = Codes(model.value(QStringLiteral("codes")), where + QStringLiteral(".codes"));
        // A model without a code could not be reached by any lookup, so its name would never be
        // shown; an empty list is taken as a mistake in the resource.
        if (entry.Codes.isEmpty())
            ProductListBroken(where + QStringLiteral(" has no type code"));
        entry.English = RequiredText(model, QStringLiteral("en"), where);
        entry.Polish = RequiredText(model, QStringLiteral("pl"), where);
        // Called after the list has passed Codes(), once per model, so allCodes grows in the order
        // of the resource.
        addCodes(entry.Codes);
    }
    list.OtherDeviceCodes =
        Codes(root.value(QStringLiteral("otherDevice")), QStringLiteral("otherDevice"));
    // Goes through the same check as the models: a code cannot both name a model and stand for
    // another device. From here on allCodes is complete, and the sets can be checked against it.
    addCodes(list.OtherDeviceCodes);

    // A missing "sets", or one of another type, becomes an empty object with size 0 and fails the
    // count below.
    const QJsonObject sets = root.value(QStringLiteral("sets")).toObject();
    // Pairs each key of "sets" with the member it fills, through pointers into the local list. A
    // new set needs a row here, a member in TProductList and a key in the resource, and
    // DataModuleCreate has to copy it.
    const std::pair<const char16_t*, QStringList*> setFields[] = {
        {u"TypesWithMemoryAndSpeed", &list.TypesWithMemoryAndSpeed},
        {u"TypesWithOnOffSpeed", &list.TypesWithOnOffSpeed},
        {u"TypesNamedOnModule", &list.TypesNamedOnModule},
        {u"ModuleTypesWithoutConfig", &list.ModuleTypesWithoutConfig},
        {u"DeviceTypesWithoutConfig", &list.DeviceTypesWithoutConfig},
    };
    // Together with the contains() test in the loop this proves that the keys are exactly the ones
    // in setFields. Six keys fail here because of the extra one; five keys with one misspelled
    // pass here, but the loop then misses the right name. Without the count, an unknown set would
    // go unnoticed.
    if (sets.size() != static_cast<qsizetype>(std::size(setFields)))
        ProductListBroken(QStringLiteral("\"sets\" must hold exactly the five type-code sets"));
    for (const auto& [name, members] : setFields) {
        const QString setName = QString::fromUtf16(name);
        // Names the missing key. Without it the absent value would still fail in Codes(), but with
        // a message that speaks of a wrong type.
        if (!sets.contains(setName))
            ProductListBroken(QStringLiteral("missing set ") + setName);
        *members = Codes(sets.value(setName), setName);
        // as_const selects the const begin() and end() of the list, so the loop cannot detach and
        // copy it.
        for (const QString& code : std::as_const(*members)) {
            // A code in a set but in no model and not among the other devices would be a rule for
            // a type that the catalogue does not know, most likely a typing error. The comparison
            // is exact, so "ab" does not match a listed "AB".
            if (!allCodes.contains(code))
                ProductListBroken(setName + QStringLiteral(": ") + code +
                                  QStringLiteral(" is not a catalogue code"));
        }
    }
    return list;
}

// Read and checked on first use, then shared by every data module of the process.
const TProductList& ProductList() {
    // Initialisation of a function-local static runs once, even when two threads call at the same
    // time: the second waits until the list is complete. A broken resource therefore ends the
    // program when the first TDM is constructed, not when the program is loaded.
    static const TProductList list = ReadProductList();
    return list;
}

// Copies a checked list into an ordered set for the membership tests of TDM. The order of the
// resource is lost, which does not matter there, and each test takes logarithmic time.
std::set<QString> CodeSet(const QStringList& codes) {
    return std::set<QString>(codes.cbegin(), codes.cend());
}

// A slot with its fixed English and Polish texts.
struct TFixedText {
    // Points to a shared slot and does not own it. DataModuleCreate also uses this address to
    // recognise the rows of the property labels, so it works as a key as well as a target.
    TTextSlot* Slot;
    // A view of a literal in the program image, so it stays valid for the whole run and nothing is
    // copied until LoadTexts fills a slot. Texts with %n may hold plural forms separated by "|",
    // in English two, as in "%n module|%n modules". A text that reads the same for any number,
    // such as "%n no answer", has a single form.
    QStringView English;
    // Polish needs up to three forms: for 1, for numbers like 2 to 4, and for the rest, as in "%n
    // moduł|%n moduły|%n modułów". The order of the forms carries their meaning, so it must be
    // kept when a text is changed. Placeholders such as %1 and %2 have to occur in both languages,
    // though their order in the sentence may differ.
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
     u"or spaces; at most %n address. Every address gets the discovery requests directly, "
     u"through the routes of this PC; the connections are searched as usual."
     u"|IPv4 addresses, ranges (10.1.2.10-10.1.2.60) and blocks (10.1.3.0/24), separated by "
     u"commas or spaces; at most %n addresses. Every address gets the discovery requests "
     u"directly, through the routes of this PC; the connections are searched as usual.",
     u"Adresy IPv4, zakresy (10.1.2.10-10.1.2.60) i bloki (10.1.3.0/24), rozdzielone przecinkami "
     u"lub spacjami; najwyżej %n adres. Każdy adres otrzyma zapytania wykrywania bezpośrednio, "
     u"przez trasy tego komputera; połączenia zostaną przeszukane jak zwykle."
     u"|Adresy IPv4, zakresy (10.1.2.10-10.1.2.60) i bloki (10.1.3.0/24), rozdzielone "
     u"przecinkami lub spacjami; najwyżej %n adresy. Każdy adres otrzyma zapytania wykrywania "
     u"bezpośrednio, przez trasy tego komputera; połączenia zostaną przeszukane jak zwykle."
     u"|Adresy IPv4, zakresy (10.1.2.10-10.1.2.60) i bloki (10.1.3.0/24), rozdzielone "
     u"przecinkami lub spacjami; najwyżej %n adresów. Każdy adres otrzyma zapytania wykrywania "
     u"bezpośrednio, przez trasy tego komputera; połączenia zostaną przeszukane jak zwykle."},
    {&sAddressListEmpty, u"Enter at least one address.", u"Wpisz co najmniej jeden adres."},
    {&sAddressBadItem, u"\"%1\" is not an IPv4 address, range or block.",
     u"„%1” nie jest adresem IPv4, zakresem ani blokiem adresów."},
    {&sAddressReversed, u"The range \"%1\" ends before it starts.",
     u"Zakres „%1” kończy się przed swoim początkiem."},
    {&sAddressNotUnicast,
     u"\"%1\" holds a zero, broadcast or multicast address, which cannot be searched.",
     u"„%1” obejmuje adres zerowy, rozgłoszeniowy lub grupowy, których nie można przeszukać."},
    {&sAddressTooMany,
     u"The list holds %n address; at most %2 can be searched at once."
     u"|The list holds %n addresses; at most %2 can be searched at once.",
     u"Lista obejmuje %n adres; jednorazowo można przeszukać najwyżej %2."
     u"|Lista obejmuje %n adresy; jednorazowo można przeszukać najwyżej %2."
     u"|Lista obejmuje %n adresów; jednorazowo można przeszukać najwyżej %2."},
    {&sAddresses, u"Addresses", u"Adresy"},
    {&sSubnet, u"Subnet", u"Podsieć"},
    {&sOutsideSubnet, u"outside %1", u"poza %1"},
    {&sNote, u"Note", u"Notatka"},
    {&sEditNote, u"Edit note…", u"Edytuj notatkę…"},
    {&sNotePrompt,
     u"Note for the module %1 (at most %n character; empty removes it):"
     u"|Note for the module %1 (at most %n characters; empty removes it):",
     u"Notatka dla modułu %1 (najwyżej %n znak; pusta usuwa notatkę):"
     u"|Notatka dla modułu %1 (najwyżej %n znaki; pusta usuwa notatkę):"
     u"|Notatka dla modułu %1 (najwyżej %n znaków; pusta usuwa notatkę):"},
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
     u"The search's time ran out before %n controller answered; it is shown as not answering."
     u"|The search's time ran out before %n controllers answered; they are shown as not "
     u"answering.",
     u"Czas wyszukiwania minął, zanim odpowiedział %n sterownik; jest pokazany jako "
     u"nieodpowiadający."
     u"|Czas wyszukiwania minął, zanim odpowiedziały %n sterowniki; są pokazane jako "
     u"nieodpowiadające."
     u"|Czas wyszukiwania minął, zanim odpowiedziało %n sterowników; są pokazane jako "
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
    {&sPasswordTooLong,
     u"The password is longer than %n character.|The password is longer than %n characters.",
     u"Hasło jest dłuższe niż %n znak.|Hasło jest dłuższe niż %n znaki."
     u"|Hasło jest dłuższe niż %n znaków."},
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
    {&sSearchAgainIn,
     u"The module restarts; searching again in %n second."
     u"|The module restarts; searching again in %n seconds.",
     u"Moduł uruchamia się ponownie; ponowne wyszukiwanie za %n sekundę."
     u"|Moduł uruchamia się ponownie; ponowne wyszukiwanie za %n sekundy."
     u"|Moduł uruchamia się ponownie; ponowne wyszukiwanie za %n sekund."},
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

    // What the system said when a call failed; its own words follow.
    {&sFaultNetworkUnreachable, u"the network cannot be reached from this PC",
     u"sieć jest nieosiągalna z tego komputera"},
    {&sFaultHostUnreachable, u"the address cannot be reached from this PC",
     u"adres jest nieosiągalny z tego komputera"},
    {&sFaultConnectionRefused, u"the device refused the connection",
     u"urządzenie odrzuciło połączenie"},
    {&sFaultTimedOut, u"the device did not answer in time",
     u"urządzenie nie odpowiedziało w wyznaczonym czasie"},
    {&sFaultAddressNotAvailable, u"the connection's address is not available on this PC",
     u"adres połączenia nie jest dostępny na tym komputerze"},
    {&sFaultPermissionDenied, u"the system refused access", u"system odmówił dostępu"},
    {&sFaultNoBufferSpace, u"the system's send buffers are full",
     u"bufory wysyłania systemu są pełne"},
    {&sFaultDiskFull, u"the disk is full", u"dysk jest pełny"},
    {&sFaultReadOnly, u"the disk is read-only", u"dysk jest tylko do odczytu"},
    {&sADDPNotSentBecause, u"The request could not be sent from the connection %1: %2.",
     u"Nie udało się wysłać zapytania przez połączenie %1: %2."},

    // trovix-scan's help and what it says of wrong arguments.
    {&sScanHelp,
     u"Runs one search for display-controller network modules on every Ethernet and wireless\n"
     u"connection of this PC (QEL, Lantronix and Digi ADDP discovery, then a TCP query of the\n"
     u"controller behind each module on port 2101) and prints what the Trovix window would show:\n"
     u"each connection with its modules and their properties.\n"
     u"--json, --csv and --html (one of them at most) print it for scripts, spreadsheets or\n"
     u"the browser instead.\n"
     u"\n"
     u"It prints once the search is over: 0.8 s after the requests have gone out on every\n"
     u"connection, as soon as no reply has come for 0.5 s and no controller is still being\n"
     u"asked; 15 s after the requests at the latest. A discovery port that could not be used\n"
     u"on a connection is reported on standard error; the search goes on without it.\n"
     u"\n"
     u"With --address, the discovery requests also go to each address given, one by one,\n"
     u"through this PC's routes (beyond routers too), at most 2000 datagrams a second; the\n"
     u"modules that answer from beyond this PC's subnets are listed under one more\n"
     u"connection, \"Other networks\" (one in a connection's subnet is listed once, under\n"
     u"that connection). The wait after the requests starts when the last of them has gone\n"
     u"out.\n"
     u"\n"
     u"With --watch, it searches again and again until it is stopped (Ctrl+C, SIGTERM) and\n"
     u"after each search prints one line of JSON for every module that came, moved or went:\n"
     u"{\"event\": \"found\"|\"moved\"|\"lost\", \"connection\": \"...\", \"ip\": \"...\", "
     u"\"mac\": \"...\", \"node\": \"...\"}\n"
     u"\"connection\" is the address of the PC's connection the module answered through\n"
     u"(empty when found by address), \"node\" the module's text in the Trovix window. The\n"
     u"first search reports every module as found. A module is known by its hardware\n"
     u"address: one found at another address is \"moved\", with one more key, \"was\", its\n"
     u"address before; one is \"lost\" once two searches in a row have missed it.\n"
     u"\n"
     u"With --compare FILE, the search is compared with the record of the site: a JSON\n"
     u"report saved at an earlier visit (by --json or the window, also by versions before\n"
     u"the report carried its own header, in either language). It prints one line of JSON\n"
     u"for every difference, nothing when the site is as recorded:\n"
     u"{\"event\": \"new\"|\"moved\"|\"changed\"|\"missing\", \"connection\": \"...\", "
     u"\"ip\": \"...\", \"mac\": \"...\"}\n"
     u"A module is known as above, never by the connection or the PC: \"moved\" has \"was\",\n"
     u"its address in the record; \"changed\" (and \"moved\" where values differ too) has\n"
     u"\"changes\": [{\"field\": \"controllerFirmware\", \"was\": \"3.05\", \"now\": "
     u"\"3.06\"}, ...],\n"
     u"the fields being the keys of a report's module: protocol, mac, moduleType,\n"
     u"moduleFirmware, deviceType, controllerFirmware, controllerHardware, mask, gateway,\n"
     u"standalone, controllerStatus. Notes, names, times and the language never differ.\n"
     u"With --json, the report is printed instead, with the lines as its \"differences\";\n"
     u"with --watch, every search is compared with the file and prints its lines.\n"
     u"\n"
     u"Exit status: 0 after a completed search (also when nothing was found), or when --watch\n"
     u"was stopped; 1 when the report could not be written, or when the results may be\n"
     u"incomplete: the system refused to send a connection's requests, its neighbour table\n"
     u"overflowed during the search, the search's time ran out before every controller\n"
     u"answered, or one address answered with more hardware addresses than are listed\n"
     u"(64 per connection and address); the report is still printed, the reason goes to\n"
     u"standard error; 2 for wrong arguments, including an address list that cannot be\n"
     u"searched and a --compare file that cannot be read as a report (the reason on\n"
     u"standard error); 3 after a completed search that --compare found different from\n"
     u"the record.\n",
     u"Wykonuje jedno wyszukiwanie modułów sieciowych sterowników wyświetlaczy na każdym\n"
     u"połączeniu Ethernet i bezprzewodowym tego komputera (wykrywanie QEL, Lantronix i Digi\n"
     u"ADDP, a potem zapytanie TCP do sterownika za każdym modułem na porcie 2101) i wypisuje\n"
     u"to, co pokazałoby okno Trovix: każde połączenie z jego modułami i ich właściwościami.\n"
     u"--json, --csv i --html (najwyżej jedna z nich) wypisują to zamiast tego dla skryptów,\n"
     u"arkuszy kalkulacyjnych lub przeglądarki.\n"
     u"\n"
     u"Wypisuje wynik, gdy wyszukiwanie się skończy: 0,8 s po wysłaniu zapytań na każdym\n"
     u"połączeniu, gdy tylko przez 0,5 s nie przyjdzie żadna odpowiedź i żaden sterownik nie\n"
     u"jest już odpytywany; najpóźniej 15 s po zapytaniach. Port wykrywania, którego nie można\n"
     u"było użyć na połączeniu, jest zgłaszany na standardowym wyjściu błędów; wyszukiwanie\n"
     u"trwa dalej bez niego.\n"
     u"\n"
     u"Z --address zapytania wykrywania idą także pod każdy podany adres, jeden po drugim,\n"
     u"przez trasy tego komputera (także za routerami), najwyżej 2000 datagramów na sekundę;\n"
     u"moduły, które odpowiedzą spoza podsieci tego komputera, są wypisane pod jeszcze jednym\n"
     u"połączeniem, „Inne sieci” (moduł z podsieci połączenia jest wypisany raz, pod tym\n"
     u"połączeniem). Oczekiwanie po zapytaniach zaczyna się, gdy wyjdzie ostatnie z nich.\n"
     u"\n"
     u"Z --watch wyszukuje raz za razem, aż zostanie zatrzymany (Ctrl+C, SIGTERM), i po każdym\n"
     u"wyszukiwaniu wypisuje jeden wiersz JSON dla każdego modułu, który się pojawił, zmienił\n"
     u"adres lub zniknął:\n"
     u"{\"event\": \"found\"|\"moved\"|\"lost\", \"connection\": \"...\", \"ip\": \"...\", "
     u"\"mac\": \"...\", \"node\": \"...\"}\n"
     u"\"connection\" to adres połączenia komputera, przez które moduł odpowiedział (pusty, gdy\n"
     u"znaleziono go pod adresem), \"node\" to tekst modułu w oknie Trovix. Pierwsze\n"
     u"wyszukiwanie zgłasza każdy moduł jako znaleziony. Moduł jest rozpoznawany po adresie\n"
     u"sprzętowym: znaleziony pod innym adresem to \"moved\", z jeszcze jednym kluczem,\n"
     u"\"was\", jego wcześniejszym adresem; \"lost\", gdy dwa wyszukiwania z rzędu go nie\n"
     u"znalazły.\n"
     u"\n"
     u"Z --compare PLIK wyszukiwanie jest porównywane z zapisem obiektu: raportem JSON\n"
     u"zapisanym podczas wcześniejszej wizyty (przez --json lub okno, także przez wersje\n"
     u"sprzed nagłówka raportu, w dowolnym języku). Wypisuje jeden wiersz JSON dla każdej\n"
     u"różnicy, nic, gdy obiekt jest taki jak w zapisie:\n"
     u"{\"event\": \"new\"|\"moved\"|\"changed\"|\"missing\", \"connection\": \"...\", "
     u"\"ip\": \"...\", \"mac\": \"...\"}\n"
     u"Moduł jest rozpoznawany jak wyżej, nigdy po połączeniu ani komputerze: \"moved\" ma\n"
     u"\"was\", jego adres z zapisu; \"changed\" (i \"moved\", gdy różnią się też wartości) ma\n"
     u"\"changes\": [{\"field\": \"controllerFirmware\", \"was\": \"3.05\", \"now\": "
     u"\"3.06\"}, ...],\n"
     u"gdzie pola to klucze modułu w raporcie: protocol, mac, moduleType, moduleFirmware,\n"
     u"deviceType, controllerFirmware, controllerHardware, mask, gateway, standalone,\n"
     u"controllerStatus. Notatki, nazwy, czasy i język nigdy nie są różnicą.\n"
     u"Z --json wypisywany jest raport, z wierszami jako jego \"differences\"; z --watch\n"
     u"każde wyszukiwanie jest porównywane z plikiem i wypisuje swoje wiersze.\n"
     u"\n"
     u"Kod wyjścia: 0 po zakończonym wyszukiwaniu (także gdy nic nie znaleziono) lub gdy --watch\n"
     u"zatrzymano; 1, gdy nie udało się zapisać raportu lub gdy wyniki mogą być niepełne: system\n"
     u"odmówił wysłania zapytań połączenia, jego tablica sąsiadów przepełniła się podczas\n"
     u"wyszukiwania, czas wyszukiwania minął, zanim odpowiedział każdy sterownik, albo jeden\n"
     u"adres odpowiedział większą liczbą adresów sprzętowych, niż jest wypisanych (64 na\n"
     u"połączenie i adres); raport i tak jest wypisywany, przyczyna trafia na standardowe\n"
     u"wyjście błędów; 2 przy błędnych argumentach, także przy liście adresów, której nie można\n"
     u"przeszukać, i pliku --compare, którego nie można odczytać jako raportu (przyczyna na\n"
     u"standardowym wyjściu błędów); 3 po zakończonym wyszukiwaniu, które --compare uznało za\n"
     u"różne od zapisu.\n"},
    {&sScanOptionJSON,
     u"Print JSON for scripts: {\"connections\": [...]}, one object per connection with its "
     u"modules in tree order and their property rows; \"addresses\" lists every address of a "
     u"connection, \"conflict\" marks a module in an address conflict. It is the record of the "
     u"site that --compare reads: \"format\", \"version\", \"created\", \"computer\" and "
     u"\"language\" say what, when, where and in which language, and each module holds its "
     u"values in no language (\"protocol\", \"moduleFirmware\", \"controllerFirmware\", "
     u"\"controllerStatus\"...).",
     u"Wypisz JSON dla skryptów: {\"connections\": [...]}, jeden obiekt na połączenie z jego "
     u"modułami w kolejności drzewa i ich wierszami właściwości; \"addresses\" wymienia każdy "
     u"adres połączenia, \"conflict\" oznacza moduł w konflikcie adresów. To zapis obiektu, "
     u"który czyta --compare: \"format\", \"version\", \"created\", \"computer\" i "
     u"\"language\" mówią co, kiedy, gdzie i w jakim języku, a każdy moduł ma swoje wartości "
     u"bez języka (\"protocol\", \"moduleFirmware\", \"controllerFirmware\", "
     u"\"controllerStatus\"...)."},
    {&sScanOptionCSV,
     u"Print a CSV table for programs and spreadsheets: one row per module with its connection, "
     u"addresses, MAC, model names, firmware, note, last search and the other MACs at its "
     u"address (an address conflict); commas between the cells (see --csv-separator), no byte "
     u"order mark.",
     u"Wypisz tabelę CSV dla programów i arkuszy kalkulacyjnych: jeden wiersz na moduł z jego "
     u"połączeniem, adresami, MAC, nazwami modeli, firmware, notatką, ostatnim wyszukiwaniem i "
     u"innymi adresami MAC pod jego adresem (konflikt adresów); przecinki między komórkami (zob. "
     u"--csv-separator), bez znacznika kolejności bajtów."},
    {&sScanOptionHTML,
     u"Print a web page to read or print (A4 landscape): the site (the time, this computer's "
     u"name, the connections), a table of every module, then every connection and module with "
     u"all their properties.",
     u"Wypisz stronę WWW do czytania lub druku (A4 poziomo): obiekt (czas, nazwę tego komputera, "
     u"połączenia), tabelę wszystkich modułów, a potem każde połączenie i moduł ze wszystkimi "
     u"ich właściwościami."},
    {&sScanOptionLang,
     u"Language of names, labels and messages (this help too): en or pl. Default: the language "
     u"chosen in the Trovix window, else the system's.",
     u"Język nazw, etykiet i komunikatów (także tej pomocy): en lub pl. Domyślnie: język wybrany "
     u"w oknie Trovix, a gdy go nie wybrano, język systemu."},
    {&sScanOptionAddress,
     u"Also search these addresses, through the PC's routes: IPv4 addresses (10.1.4.7), ranges "
     u"(10.1.2.10-10.1.2.60, 10.1.2.10-60) and blocks (10.1.3.0/24), separated by commas or "
     u"spaces. May be given more than once; at most 4096 addresses in all.",
     u"Przeszukaj także te adresy, przez trasy komputera: adresy IPv4 (10.1.4.7), zakresy "
     u"(10.1.2.10-10.1.2.60, 10.1.2.10-60) i bloki (10.1.3.0/24), rozdzielone przecinkami lub "
     u"spacjami. Można podać więcej niż raz; łącznie najwyżej 4096 adresów."},
    {&sScanOptionWatch,
     u"Search again <seconds> (1 to 86400) after each search ends, until stopped, printing a "
     u"JSON line for every module found or lost (with --compare: every difference from the "
     u"file, after each search). Not with --json, --csv or --html.",
     u"Szukaj ponownie <sekundy> (od 1 do 86400) po końcu każdego wyszukiwania, aż do "
     u"zatrzymania, wypisując wiersz JSON dla każdego znalezionego lub utraconego modułu (z "
     u"--compare: każdą różnicę od pliku, po każdym wyszukiwaniu). Nie z --json, --csv ani "
     u"--html."},
    {&sScanOptionCompare,
     u"Compare the search with <file>, a JSON report saved at an earlier visit, printing a JSON "
     u"line for every module new, missing, moved or changed since; exit status 3 when there is "
     u"one. With --json, the report with the differences in it. Not with --csv or --html.",
     u"Porównaj wyszukiwanie z <plik>, raportem JSON zapisanym podczas wcześniejszej wizyty, "
     u"wypisując wiersz JSON dla każdego modułu nowego, brakującego, przeniesionego lub "
     u"zmienionego od tego czasu; kod wyjścia 3, gdy jest choć jeden. Z --json raport z "
     u"różnicami w nim. Nie z --csv ani --html."},
    {&sScanOptionHelp, u"Show this help.", u"Pokaż tę pomoc."},
    {&sScanValueList, u"list", u"lista"},
    {&sScanValueSeconds, u"seconds", u"sekundy"},
    {&sScanADDPHelp,
     u"\n"
     u"Configuring a Digi module over ADDP (one command per run; nothing else is printed):\n"
     u"  --addp-set MAC --ip A --mask M --gateway G   static network configuration\n"
     u"  --addp-dhcp MAC on|off                       DHCP on or off\n"
     u"  --addp-reboot MAC                            restart the module\n"
     u"Each first runs a search on this PC's connections (the one above) to find the\n"
     u"module by its MAC and the connection it answers through; the request then goes\n"
     u"to 224.0.5.128 port 2362 from that connection alone, so it reaches a module\n"
     u"outside the connection's subnet too. It waits 3 s for the module's answer and\n"
     u"asks once more if none came. The password is read from the first line of\n"
     u"--password-file FILE, else from the environment variable TROVIX_ADDP_PASSWORD,\n"
     u"else the default of the settings (\"dbps\", as Digi modules ship); it is never\n"
     u"taken on the command line and never printed. Ctrl+C or SIGTERM while the\n"
     u"request is out stops it (it is not asked again) and says that the module may\n"
     u"have taken it all the same.\n"
     u"Exit status of these commands: 0 done; 1 wrong password, value refused, no\n"
     u"answer, stopped or module not found (the reason on standard error); 2 wrong\n"
     u"use.\n",
     u"\n"
     u"Konfiguracja modułu Digi przez ADDP (jedno polecenie na uruchomienie; nic innego nie\n"
     u"jest wypisywane):\n"
     u"  --addp-set MAC --ip A --mask M --gateway G   statyczna konfiguracja sieci\n"
     u"  --addp-dhcp MAC on|off                       DHCP włączone lub wyłączone\n"
     u"  --addp-reboot MAC                            ponowne uruchomienie modułu\n"
     u"Każde najpierw wykonuje wyszukiwanie na połączeniach tego komputera (opisane wyżej),\n"
     u"aby znaleźć moduł po jego MAC i połączenie, przez które odpowiada; zapytanie idzie\n"
     u"potem na 224.0.5.128 port 2362 tylko z tego połączenia, więc dociera także do modułu\n"
     u"spoza podsieci połączenia. Czeka 3 s na odpowiedź modułu i pyta jeszcze raz, jeśli\n"
     u"jej nie było. Hasło jest czytane z pierwszego wiersza pliku --password-file PLIK,\n"
     u"a bez niego ze zmiennej środowiskowej TROVIX_ADDP_PASSWORD, a bez niej jest to\n"
     u"hasło domyślne z ustawień („dbps”, jak w nowych modułach Digi); nigdy nie jest\n"
     u"przyjmowane w wierszu poleceń ani wypisywane. Ctrl+C lub SIGTERM, gdy zapytanie\n"
     u"jest w drodze, zatrzymuje je (nie jest ponawiane) i mówi, że moduł mógł je mimo to\n"
     u"przyjąć.\n"
     u"Kod wyjścia tych poleceń: 0 wykonano; 1 błędne hasło, odrzucona wartość, brak\n"
     u"odpowiedzi, zatrzymano lub nie znaleziono modułu (przyczyna na standardowym wyjściu\n"
     u"błędów); 2 błędne użycie.\n"},
    {&sScanOptionADDPSet,
     u"Give the Digi module <MAC> a static address: --ip, --mask and --gateway (0.0.0.0: none). "
     u"The module takes it when it restarts (--addp-reboot).",
     u"Nadaj modułowi Digi <MAC> stały adres: --ip, --mask i --gateway (0.0.0.0: brak). Moduł "
     u"przyjmie go po ponownym uruchomieniu (--addp-reboot)."},
    {&sScanOptionADDPDHCP,
     u"Switch DHCP of the Digi module <MAC> on or off: --addp-dhcp MAC on|off.",
     u"Włącz lub wyłącz DHCP modułu Digi <MAC>: --addp-dhcp MAC on|off."},
    {&sScanOptionADDPReboot, u"Restart the Digi module <MAC>.",
     u"Uruchom ponownie moduł Digi <MAC>."},
    {&sScanOptionIP, u"With --addp-set: the module's new IPv4 address.",
     u"Z --addp-set: nowy adres IPv4 modułu."},
    {&sScanOptionMask, u"With --addp-set: its subnet mask (255.0.0.0 to 255.255.255.252).",
     u"Z --addp-set: jego maska podsieci (od 255.0.0.0 do 255.255.255.252)."},
    {&sScanOptionGateway, u"With --addp-set: its gateway, in its subnet; 0.0.0.0 for none.",
     u"Z --addp-set: jego brama, w jego podsieci; 0.0.0.0, gdy brak."},
    {&sScanOptionPasswordFile,
     u"The module's ADDP password is the first line of this file (instead of "
     u"TROVIX_ADDP_PASSWORD or the default).",
     u"Hasło ADDP modułu to pierwszy wiersz tego pliku (zamiast TROVIX_ADDP_PASSWORD lub hasła "
     u"domyślnego)."},
    {&sScanValueAddress, u"address", u"adres"},
    {&sScanValueMask, u"mask", u"maska"},
    {&sScanValueFile, u"file", u"plik"},
    {&sScanUnexpectedArgument, u"unexpected argument: %1", u"nieoczekiwany argument: %1"},
    {&sScanWatchSeconds, u"--watch takes whole seconds from %1 to %2, not \"%3\"",
     u"--watch przyjmuje całe sekundy od %1 do %2, a nie „%3”"},
    {&sScanWatchNotWithReport, u"--watch prints changes, not a report: it does not go with --%1",
     u"--watch wypisuje zmiany, nie raport: nie łączy się z --%1"},
    {&sScanOneFormat, u"--json, --csv and --html exclude each other: give one",
     u"--json, --csv i --html wykluczają się nawzajem: podaj jedną z nich"},
    {&sScanLangValue, u"--lang takes en or pl, not \"%1\"",
     u"--lang przyjmuje en lub pl, a nie „%1”"},
    {&sScanNotWithADDP, u"--%1 does not go with an ADDP command",
     u"--%1 nie łączy się z poleceniem ADDP"},
    {&sScanOneADDPCommand, u"give one of --addp-set, --addp-dhcp and --addp-reboot",
     u"podaj jedno z poleceń --addp-set, --addp-dhcp i --addp-reboot"},
    {&sScanGivenTwice, u"--%1 is given more than once", u"--%1 podano więcej niż raz"},
    {&sScanADDPSetNeeds, u"--addp-set needs --ip, --mask and --gateway",
     u"--addp-set wymaga --ip, --mask i --gateway"},
    {&sScanOnlyWithADDPSet, u"--ip, --mask and --gateway go with --addp-set only",
     u"--ip, --mask i --gateway łączą się tylko z --addp-set"},
    {&sScanDHCPOnOff, u"--addp-dhcp takes the MAC and then on or off",
     u"--addp-dhcp przyjmuje MAC, a po nim on lub off"},
    {&sScanNotMAC, u"\"%1\" is not a MAC address (00:40:9D:00:01:12)",
     u"„%1” nie jest adresem MAC (00:40:9D:00:01:12)"},
    {&sScanPasswordFile, u"the password file %1 cannot be read",
     u"nie można odczytać pliku z hasłem %1"},
    {&sScanCompareOneFile, u"--compare takes one file", u"--compare przyjmuje jeden plik"},
    {&sScanCompareNotWith, u"--compare prints differences: it does not go with --%1",
     u"--compare wypisuje różnice: nie łączy się z --%1"},

    // A module outside its connection's subnets reached through a temporary address.
    {&sReachModule, u"Reach from this PC…", u"Połącz z tego komputera…"},
    {&sReachConsentTitle, u"Reach the module %1", u"Połączenie z modułem %1"},
    {&sReachConsent,
     u"This PC gets the temporary address %1 on %2 until you release the module or close "
     u"Trovix; other traffic is not affected.\n\nThe module %3 is then asked again and its page "
     u"can be opened; it stays outside the subnet of the connection until its own settings "
     u"change.",
     u"Ten komputer otrzyma tymczasowy adres %1 na połączeniu %2 do czasu zwolnienia modułu lub "
     u"zamknięcia programu Trovix; pozostały ruch sieciowy nie zmieni się.\n\nModuł %3 zostanie "
     u"wtedy odpytany ponownie i będzie można otworzyć jego stronę; pozostanie poza podsiecią "
     u"połączenia, dopóki nie zmienią się jego własne ustawienia."},
    {&sReachChoosing, u"Choosing a free address for %1…", u"Wybieranie wolnego adresu dla %1…"},
    {&sReachedFrom, u"Reached from", u"Osiągnięty z"},
    {&sReachedFromValue, u"%1 (temporary)", u"%1 (tymczasowy)"},
    {&sTemporaryAddresses, u"Temporary addresses:", u"Adresy tymczasowe:"},
    {&sTemporaryAddressItem, u"%1 for %2", u"%1 dla %2"},
    {&sRelease, u"Release", u"Zwolnij"},
    {&sReachNotPermitted,
     u"This PC's addresses were not changed: the system did not grant the right to change them "
     u"(a refused or cancelled password, no authentication agent, or not an administrator). "
     u"Grant it when the system asks, or have an administrator reach the module (on Linux: "
     u"sudo trovix-scan --reach %1 --watch 3600).",
     u"Adresy tego komputera nie zostały zmienione: system nie przyznał prawa do ich zmiany "
     u"(odrzucone lub anulowane hasło, brak agenta uwierzytelniania albo brak uprawnień "
     u"administratora). Przyznaj je, gdy system o nie zapyta, albo poproś administratora o "
     u"połączenie z modułem (w Linuksie: sudo trovix-scan --reach %1 --watch 3600)."},
    {&sReachHelperMissing,
     u"The program that changes this PC's addresses is missing (%1): install Trovix again.",
     u"Brakuje programu, który zmienia adresy tego komputera (%1): zainstaluj Trovix ponownie."},
    {&sReachNoConnection,
     u"The connection %1 is gone or is neither Ethernet nor Wi-Fi: nothing was changed.",
     u"Połączenia %1 już nie ma albo nie jest ono ani połączeniem Ethernet, ani Wi-Fi: niczego "
     u"nie zmieniono."},
    {&sReachNotPrivate,
     u"%1 is no host address of a private or link-local network: Trovix gives this PC no "
     u"address in its subnet.",
     u"%1 nie jest adresem hosta w sieci prywatnej ani lokalnej dla łącza: Trovix nie nadaje "
     u"temu komputerowi adresu w jego podsieci."},
    {&sReachNoFreeAddress,
     u"No free address was found in the subnet of %1 (every address tried answered or is this "
     u"PC's): nothing was changed.",
     u"W podsieci %1 nie znaleziono wolnego adresu (każdy sprawdzony adres odpowiedział albo "
     u"należy do tego komputera): niczego nie zmieniono."},
    {&sReachSystemError,
     u"The system refused to give this PC the temporary address: %1. Nothing was changed.",
     u"System odmówił nadania temu komputerowi tymczasowego adresu: %1. Niczego nie zmieniono."},
    {&sReachBroken,
     u"The program that changes this PC's addresses ended without saying why; an address it "
     u"may have left expires within 10 minutes.",
     u"Program, który zmienia adresy tego komputera, zakończył się bez podania przyczyny; adres, "
     u"który mógł pozostawić, wygaśnie w ciągu 10 minut."},
    {&sTemporaryAddressGone, u"The temporary address %1 is gone: the program that held it ended.",
     u"Tymczasowego adresu %1 już nie ma: program, który go utrzymywał, zakończył się."},
    {&sScanOptionReach,
     u"Reach the module found at <address>, outside the subnets of its connection, through a "
     u"temporary address of this PC, and print the search that asked it then.",
     u"Połącz się z modułem znalezionym pod <adres>, leżącym poza podsieciami swojego "
     u"połączenia, przez tymczasowy adres tego komputera i wypisz wyszukiwanie, które go wtedy "
     u"odpytało."},
    {&sScanReachHelp,
     u"\n"
     u"With --reach ADDRESS it searches, gives this PC a temporary address in the subnet of the\n"
     u"module found at ADDRESS (outside every subnet of the connection it answered through):\n"
     u"a host address (/32) on that connection with a host route to the module, the highest\n"
     u"address of the subnet that no host answers an ARP probe for, with a lifetime of 10\n"
     u"minutes renewed while it is held. It then searches again, asking the module's\n"
     u"controller from that address, prints the result (\"reachedFrom\" in JSON, \"Reached\n"
     u"from\" among the module's rows) and removes the address and the route before it exits.\n"
     u"With --watch the address stays until the program is stopped (Ctrl+C, SIGTERM), so\n"
     u"that the module's page can be opened meanwhile. Changing addresses needs the right:\n"
     u"as root the change is made directly, any other user is asked by polkit (pkexec).\n"
     u"Exit status: 0 reached; 1 not reached (no module at ADDRESS, the right refused, no\n"
     u"free address, its controller silent), the reason on standard error; 2 wrong use, or a\n"
     u"module inside its connection's subnet.\n",
     u"\n"
     u"Z --reach ADRES wyszukuje i nadaje temu komputerowi tymczasowy adres w podsieci modułu\n"
     u"znalezionego pod ADRES (poza każdą podsiecią połączenia, przez które odpowiedział):\n"
     u"adres hosta (/32) na tym połączeniu z trasą do modułu, najwyższy adres podsieci, dla\n"
     u"którego żaden host nie odpowiada na sondę ARP, z czasem życia 10 minut odnawianym,\n"
     u"dopóki jest utrzymywany. Potem wyszukuje ponownie, odpytując sterownik modułu z tego\n"
     u"adresu, wypisuje wynik (\"reachedFrom\" w JSON, \"Osiągnięty z\" wśród wierszy modułu)\n"
     u"i przed zakończeniem usuwa adres i trasę. Z --watch adres zostaje, aż program zostanie\n"
     u"zatrzymany (Ctrl+C, SIGTERM), aby w tym czasie można było otworzyć stronę modułu.\n"
     u"Zmiana adresów wymaga prawa: jako root zmiana jest wykonywana bezpośrednio, każdego\n"
     u"innego użytkownika pyta polkit (pkexec).\n"
     u"Kod wyjścia: 0 połączono; 1 nie połączono (brak modułu pod ADRES, odmowa prawa, brak\n"
     u"wolnego adresu, milczący sterownik), przyczyna na standardowym wyjściu błędów; 2 błędne\n"
     u"użycie albo moduł wewnątrz podsieci swojego połączenia.\n"},
    {&sScanReachAddress, u"--reach takes one IPv4 address: \"%1\"",
     u"--reach przyjmuje jeden adres IPv4: „%1”"},
    {&sScanReachNotWith, u"--reach does not go with --%1", u"--reach nie łączy się z --%1"},
    {&sScanReachNotFound, u"no module was found at %1 on this PC's connections",
     u"na połączeniach tego komputera nie znaleziono modułu pod adresem %1"},
    {&sScanReachNotOutside,
     u"the module at %1 lies inside the subnet of its connection: it needs no temporary address",
     u"moduł pod adresem %1 leży wewnątrz podsieci swojego połączenia: nie potrzebuje "
     u"tymczasowego adresu"},
    {&sScanReachNoAnswer,
     u"the controller of the module at %1 did not answer through the temporary address %2",
     u"sterownik modułu pod adresem %1 nie odpowiedział przez tymczasowy adres %2"},
    // The module table and the filter.
    {&sTabTree, u"Tree", u"Drzewo"},
    {&sTabTable, u"Table", u"Tabela"},
    {&sModuleTableName, u"Modules", u"Moduły"},
    {&sColProtocol, u"Protocol", u"Protokół"},
    {&sColController, u"Controller", u"Sterownik"},
    {&sColControllerFirmware, u"Controller firmware", u"Firmware sterownika"},
    {&sColStatus, u"Status", u"Stan"},
    {&sIdentified, u"identified", u"zidentyfikowany"},
    {&sFilterName, u"Filter", u"Filtr"},
    {&sFilterHint, u"Filter: address, MAC, name, status, note… (Ctrl+F)",
     u"Filtruj: adres, MAC, nazwa, stan, notatka… (Ctrl+F)"},
    {&sSwitchView, u"Tree or table", u"Drzewo lub tabela"},

    // The summary line.
    {&sSummaryModules, u"%n module|%n modules", u"%n moduł|%n moduły|%n modułów"},
    {&sSummaryIdentified, u"%n identified",
     u"%n zidentyfikowany|%n zidentyfikowane|%n zidentyfikowanych"},
    {&sSummaryNoAnswer, u"%n no answer", u"%n bez odpowiedzi"},
    {&sSummaryConflict, u"%n in conflict", u"%n w konflikcie adresów"},
    {&sSummaryOutside, u"%n outside its subnet|%n outside their subnets",
     u"%n poza swoją podsiecią"},
    {&sSummaryLost, u"%n not found in the last search",
     u"%n nieznaleziony w ostatnim wyszukiwaniu|%n nieznalezione w ostatnim wyszukiwaniu"
     u"|%n nieznalezionych w ostatnim wyszukiwaniu"},
    {&sSummarySearching, u"Searching… %n module found|Searching… %n modules found",
     u"Wyszukiwanie… znaleziono %n moduł|Wyszukiwanie… znaleziono %n moduły"
     u"|Wyszukiwanie… znaleziono %n modułów"},

    // The web page's sections.
    {&sReportSite, u"Site", u"Obiekt"},
    {&sReportAdapter, u"Network adapter", u"Karta sieciowa"},
    {&sReportModules, u"Modules", u"Moduły"},

    // The search compared with a saved report.
    {&sCompareWithReport, u"Compare with a report…", u"Porównaj z raportem…"},
    {&sStopComparing, u"Stop comparing", u"Zakończ porównywanie"},
    {&sSinceNew, u"new since the report", u"nowy od czasu raportu"},
    {&sSinceMoved, u"moved from %1", u"przeniesiony z %1"},
    {&sSinceChanged, u"changed since the report", u"zmieniony od czasu raportu"},
    {&sSinceMissing, u"missing since the report", u"brakujący od czasu raportu"},
    {&sSinceGroup, u"Since %1", u"Od %1"},
    {&sChangesSince, u"Changes since %1", u"Zmiany od %1"},
    {&sSinceChangeLabel, u"Change", u"Zmiana"},
    {&sWasNow, u"was %1, now %2", u"było %1, jest %2"},
    {&sFieldControllerStatus, u"Controller's answer", u"Odpowiedź sterownika"},
    {&sFieldControllerHardware, u"Controller hardware", u"Hardware sterownika"},
    {&sSummarySince, u"since %1: %2", u"od %1: %2"},
    {&sSummarySinceNew, u"%n new", u"%n nowy|%n nowe|%n nowych"},
    {&sSummarySinceMoved, u"%n moved", u"%n przeniesiony|%n przeniesione|%n przeniesionych"},
    {&sSummarySinceChanged, u"%n changed", u"%n zmieniony|%n zmienione|%n zmienionych"},
    {&sSummarySinceMissing, u"%n missing", u"%n brakujący|%n brakujące|%n brakujących"},
    {&sNoChanges, u"No changes", u"Bez zmian"},
    {&sReportDifferences, u"What differs", u"Co się różni"},
    {&sMissingElsewhere, u"Modules of the report on no connection of this PC",
     u"Moduły z raportu spoza połączeń tego komputera"},

    // trovix-scan --csv-separator.
    {&sScanOptionCSVSeparator,
     u"With --csv: the character between the cells instead of the comma, for example ';' for a "
     u"spreadsheet in a language that writes decimal commas.",
     u"Z --csv: znak między komórkami zamiast przecinka, na przykład ';' dla arkusza w języku, "
     u"w którym liczby mają przecinek dziesiętny."},
    {&sScanValueCharacter, u"character", u"znak"},
    {&sScanCSVSeparatorBad,
     u"--csv-separator takes one character other than a double quote, CR or LF, not \"%1\"",
     u"--csv-separator przyjmuje jeden znak inny niż cudzysłów, CR i LF, a nie „%1”"},
    {&sScanCSVSeparatorOnlyWithCSV, u"--csv-separator goes with --csv only",
     u"--csv-separator łączy się tylko z --csv"},
};

} // namespace

// Config reads the stored settings in its own constructor, before this body runs, so the chosen
// language is known as soon as the TDM exists. It is not applied here: the owner has to choose a
// language and call one of the Load functions. With LoadOnly, Config does not write the settings
// back at the end.
TDM::TDM(TConfigPersistence persistence) : Config(persistence), Notes(persistence) {
    // Fills the tables before the object is published in DM, so code that finds DM set also finds
    // the tables complete.
    DataModuleCreate();
    // The first TDM wins. If A and then B are created, DM stays at A; destroying B changes
    // nothing, and destroying A sets DM to null even while B still exists, because B is not put in
    // its place.
    if (DM == nullptr)
        DM = this;
}

TDM::~TDM() {
    // The test keeps a second TDM from unregistering the first. The pointer is cleared before the
    // tables are emptied, so DM does not lead to a TDM with empty tables.
    if (DM == this)
        DM = nullptr;
    DataModuleDestroy();
    // Config is destroyed after this body, so the language is saved last.
}

// Fills the tables that stay the same in both languages: codes to slots, property numbers to
// slots, labels to property numbers, and the product names of Lantronix modules. It writes no text
// into a slot. DataModuleDestroy empties what is filled here, apart from the model texts.
void TDM::DataModuleCreate() {
    // The first call in the process reads and checks the resource and ends the program if it is
    // broken; later TDMs get the same list back.
    const TProductList& products = ProductList();
    for (std::size_t i = 0; i < products.Models.size(); ++i) {
        const TProductModel& model = products.Models[i];
        // Both languages are kept, because the slot holds one text at a time and LoadTexts must be
        // able to switch back and forth without going to the product list again.
        FModelTexts[i] = {model.English, model.Polish};
        // Several codes may share one slot: for a model with the codes "AB" and "CD", both keys
        // point to &sModelNames[i], and a language switch renames both at once. emplace does not
        // meet an existing key here, since ReadProductList rejects a code used twice.
        for (const QString& code : model.Codes)
            DeviceTypeNames.emplace(code, &sModelNames[i]);
    }
    // All these codes share the single slot sOtherDevice, so they read "Other device" or "Inne
    // urządzenie". This differs from a code that the catalogue does not hold, for which
    // FindDeviceTypeName returns nullptr.
    for (const QString& code : products.OtherDeviceCodes)
        DeviceTypeNames.emplace(code, &sOtherDevice);

    // The five sets are copied into this TDM, so its queries do not go back to the shared product
    // list. They are independent of each other: one code may be in several, and membership in one
    // says nothing about another.
    TypesWithMemoryAndSpeed = CodeSet(products.TypesWithMemoryAndSpeed);
    TypesWithOnOffSpeed = CodeSet(products.TypesWithOnOffSpeed);
    TypesNamedOnModule = CodeSet(products.TypesNamedOnModule);
    ModuleTypesWithoutConfig = CodeSet(products.ModuleTypesWithoutConfig);
    DeviceTypesWithoutConfig = CodeSet(products.DeviceTypesWithoutConfig);

    // The numbers are the property ids that records carry, so an entry must keep its number;
    // changing one would put a wrong label on existing rows. Ids 5 and 10 have slots of their own
    // although both read "Firmware", which keeps the module's and the controller's firmware apart
    // and makes the reverse lookup below ambiguous. A new property needs an entry here and a row
    // for its slot in FixedTexts.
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
        // Finds the texts of a label by searching the whole table for its slot. The search is
        // linear for each label, which is acceptable because it runs once per TDM. A label slot
        // without a row in FixedTexts would simply have no entry in the reverse map.
        for (const TFixedText& text : FixedTexts) {
            // Compares addresses, not texts. Slots with the same wording, such as sLabelFirmware
            // and sLabelControllerFirmware, or sLabelPort and any other row that might read
            // "Port", must not be mixed up here.
            if (text.Slot != slot)
                continue;
            // Takes the texts from the table and not from the slots, which hold one language at a
            // time and may still be unfilled at this point. For id 0 this adds both "Name" and
            // "Nazwa".
            for (const QStringView label : {text.English, text.Polish}) {
                // operator[] creates an empty list the first time a label is met. A list is needed
                // because a label may stand for several ids: "Firmware" collects 5 and 10.
                QList<std::uint8_t>& ids = FIdsByLabel[label.toString()];
                // Labels spelled the same in both languages come by twice for one id. "MAC" is
                // added with id 1 from the English text and is skipped when the Polish text gives
                // the same string, so its list is [1] and not [1, 1].
                if (!ids.contains(id))
                    ids.append(id);
            }
        }
    }

    // Keys are the two-character ids that DecodeLantronixReply takes from the product reply,
    // without trimming. The names are the same in both languages, so they are plain strings and
    // not text slots. Some ids share a name (X1 and X4, X5 and X2), so a name does not lead back
    // to one id.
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

// Empties the tables of DataModuleCreate. The text slots are shared by the process and keep their
// last texts, and the product list stays loaded too. After this call the lookups find nothing:
// names come back as codes or empty, labels as nullptr, and the set queries as false.
void TDM::DataModuleDestroy() {
    // Drops pointers only; the slots they point to are not owned by the map.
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

// Gives the slot and not its text, so a caller that keeps the pointer sees the new name after a
// language switch. nullptr means that the code is in neither the models nor the other-device list,
// and callers have to test for it.
const TTextSlot* TDM::FindDeviceTypeName(const QString& code) const {
    const auto it = DeviceTypeNames.find(code);
    return it != DeviceTypeNames.end() ? it->second : nullptr;
}

// Gives a text to show for any code: the name in the current language when the catalogue has one,
// else the code itself. An unknown code "ZZ" comes back as "ZZ", and an empty code comes back
// empty.
QString TDM::ModelNameOrCode(const QString& code) const {
    if (const TTextSlot* slot = FindDeviceTypeName(code)) {
        // Copied once, so the text that is tested is also the text returned, even if another
        // thread switches the language in between.
        QString name = slot->Text();
        // The slot exists but may hold no text, for example before a language is loaded; the code
        // is then more useful to the reader than a blank.
        if (!name.isEmpty())
            return name;
    }
    return code;
}

// Returns the slot for a property number, or nullptr for a number not in the table, such as 16.
// Like FindDeviceTypeName it returns a pointer whose text follows the current language.
const TTextSlot* TDM::PropertyLabel(std::uint8_t id) const {
    const auto it = PropertyLabels.find(id);
    return it != PropertyLabels.end() ? it->second : nullptr;
}

// The reverse of PropertyLabel, for labels in either language whatever the current one is: "Mask"
// and "Maska podsieci" both give 3. "Firmware" gives both 5 and 10, so the caller has to tell from
// the context which one is meant. The label has to match in full; an unknown one gives an empty
// list.
QList<std::uint8_t> TDM::PropertyIdsLabelled(const QString& label) const {
    const auto it = FIdsByLabel.find(label);
    return it != FIdsByLabel.end() ? it->second : QList<std::uint8_t>();
}

// An id that is not in the table gives a null string and not the id, unlike ModelNameOrCode.
// DecodeLantronixReply puts the result into the Name row as it comes, so an unknown module has a
// Name row with empty text, while its id stays in ModuleType.
QString TDM::LantronixProductName(const QString& id) const {
    const auto it = LantronixProductNames.find(id);
    return it != LantronixProductNames.end() ? it->second : QString();
}

// This and the four queries below compare the code exactly, with its case and any blanks. An empty
// code gives false, because the product list accepts no code shorter than two characters, so a
// record whose type is not known yet needs no test beforehand.
bool TDM::IsTypeWithMemoryAndSpeed(const QString& code) const {
    return TypesWithMemoryAndSpeed.contains(code);
}

// A set separate from TypesWithMemoryAndSpeed, and the product list does not require the two to be
// disjoint, so a caller that handles both has to decide which test comes first.
bool TDM::IsTypeWithOnOffSpeed(const QString& code) const {
    return TypesWithOnOffSpeed.contains(code);
}

bool TDM::IsTypeNamedOnModule(const QString& code) const {
    return TypesNamedOnModule.contains(code);
}

// Asks about the type code of the module. A code that the catalogue does not know gives false, so
// false does not mean that the type is known.
bool TDM::IsModuleTypeWithoutConfig(const QString& code) const {
    return ModuleTypesWithoutConfig.contains(code);
}

// The counterpart for the type code of the device, with a list of its own: the same code can be in
// one of the two sets and not in the other, so the two queries cannot replace each other.
bool TDM::IsDeviceTypeWithoutConfig(const QString& code) const {
    return DeviceTypesWithoutConfig.contains(code);
}

// Refills the shared slots, so the switch shows in the whole process and not just in this TDM. It
// leaves Config.LanguageID as it is; whoever switches the language has to set that too if the
// choice is to be saved.
void TDM::LoadEnglishTexts() {
    LoadTexts(LangEnglish);
}

void TDM::LoadPolishTexts() {
    LoadTexts(LangPolish);
}

// Writes the texts of one language into all the slots of FixedTexts and of the models. It needs
// the model texts that DataModuleCreate stored, and it can be called again at any time to switch,
// as both languages stay available.
void TDM::LoadTexts(std::uint8_t languageId) {
    // Any id other than LangPolish loads English, the same rule as in ChooseFirstLanguage: 21
    // gives Polish, while 9, 0 or 127 give English.
    const bool polish = languageId == LangPolish;
    // One fill: readers on other threads see either the old or the new language
    // in every slot they copy, never a text being replaced.
    TTextFill fill;
    // Walks the table row by row, so a slot added to FixedTexts is switched without further code.
    // toString() makes the string that goes into the slot from the view of the literal.
    for (const TFixedText& text : FixedTexts)
        fill.Set(*text.Slot, (polish ? text.Polish : text.English).toString());
    // The model names come from the product list and so have no rows in FixedTexts. They go into
    // the same fill as the fixed texts; a second fill would let a reader see labels in one
    // language beside model names in the other. Slot i takes the texts that DataModuleCreate
    // stored under the same i.
    for (std::size_t i = 0; i < sModelNames.size(); ++i)
        fill.Set(sModelNames[i], polish ? FModelTexts[i].Polish : FModelTexts[i].English);
}

// Lets code without a TDM at hand ask the registered one. DM is used without a test, so a TDM must
// exist when this is called. The call through DM-> picks the member of the same name, so the
// function does not call itself.
bool IsTypeWithMemoryAndSpeed(const QString& code) {
    return DM->IsTypeWithMemoryAndSpeed(code);
}

// Has the same precondition as the function above: it may be called only between the construction
// and the destruction of the TDM that DM points to.
bool IsTypeNamedOnModule(const QString& code) {
    return DM->IsTypeNamedOnModule(code);
}
