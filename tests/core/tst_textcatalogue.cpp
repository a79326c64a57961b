/*
 * Checks the English and Polish wordings held in shared text slots. One data module, created
 * before the first test, fills the slots one language at a time; the tests reach them by address
 * and compare the wording with a table, with the other language or with an earlier copy. The
 * loaded language carries over from one test to the next, so a test that depends on a slot's
 * wording loads it first; the first test instead relies on nothing having been loaded. Further
 * tests read slots from several threads during fills and pick the grammatical form that goes with
 * a number.
 */
#include "catalogue.h"

#include <QTest>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(const TTextSlot*)

namespace {

struct TExpectedText {
    const char* Name;
    const TTextSlot* Slot;
    const char16_t* English;
    const char16_t* Polish;
};

// Every slot with a fixed wording; the model names and the tagline are checked
// on their own because the product list and the maker supply them.
const TExpectedText ExpectedTexts[] = {
    {"label 0", &sLabelName, u"Name", u"Nazwa"},
    {"label 1", &sLabelMAC, u"MAC", u"MAC"},
    {"label 2", &sLabelIP, u"IP", u"IP"},
    {"label 3", &sLabelMask, u"Mask", u"Maska podsieci"},
    {"label 4", &sLabelGateway, u"Gateway", u"Brama podsieci"},
    {"label 5", &sLabelFirmware, u"Firmware", u"Firmware"},
    {"label 6", &sLabelPort, u"Port", u"Port"},
    {"label 7", &sLabelProducer, u"Producer", u"Producent"},
    {"label 8", &sLabelProductName, u"Product name", u"Nazwa produktu"},
    {"label 9", &sLabelProtocolVersion, u"Protocol version", u"Wersja protokołu"},
    {"label 10", &sLabelControllerFirmware, u"Firmware", u"Firmware"},
    {"label 11", &sLabelHardware, u"Hardware", u"Hardware"},
    {"label 12", &sLabelMemoryCapacity, u"Memory capacity [MB]", u"Pojemność pamięci [MB]"},
    {"label 13", &sLabelCommSpeed, u"Comm speed", u"Prędkość komunikacji"},
    {"label 14", &sLabelID, u"ID", u"ID"},
    {"label 15", &sLabelStandaloneDevice, u"Standalone device", u"Samodzielne urządzenie"},
    {"Other device", &sOtherDevice, u"Other device", u"Inne urządzenie"},
    {"M1", &sM1, u"M1", u"M1"},
    {"M2", &sM2, u"M2", u"M2"},
    {"Find devices", &sFindDevices, u"Find devices", u"Szukaj urządzeń"},
    {"Open config", &sOpenConfig, u"Open config", u"Uruchom konfigurację urządzenia"},
    {"About", &sAboutHint, u"About...", u"O programie..."},
    {"Unrecognized devices", &sUnrecognizedDevices, u"Unrecognized devices",
     u"Nierozpoznane urządzenia"},
    {"Unknown device", &sUnknownDevice, u"Unknown device", u"Nieznane urządzenie"},
    {"Yes", &sYes, u"Yes", u"Tak"},
    {"No", &sNo, u"No", u"Nie"},
    {"Module properties", &sModuleProperties, u"Module properties", u"Właściwości modułu"},
    {"Device properties", &sDeviceProperties, u"Device properties", u"Właściwości urządzenia"},
    {"Connection properties", &sConnectionProperties, u"Connection properties",
     u"Właściwości połączenia"},
    {"no admin rights", &sNoAdminRights,
     u"You must have administrator privileges to run this application",
     u"Musisz mieć uprawnienia administratora aby uruchomić tą aplikację"},
    {"DHCP ON", &sDHCPOn, u"DHCP ON", u"DHCP włączone"},
    {"All rights reserved", &sAllRightsReserved, u"All rights reserved",
     u"Wszystkie prawa zastrzeżone"},
    {"not configurable", &sNotConfigurable, u"This device is not configurable.",
     u"To urządzenie nie posiada możliwości konfiguracji."},
    {"Type", &sType, u"Type", u"Typ"},
    {"Status", &sStatus, u"Status", u"Status"},
    {"Up", &sStatusUp, u"Up", u"Aktywne"},
    {"Down", &sStatusDown, u"Down", u"Nieaktywne"},
    {"Testing", &sStatusTesting, u"Testing", u"Sprawdzane"},
    {"Unknown", &sStatusUnknown, u"Unknown", u"Nieznane"},
    {"Dormant", &sStatusDormant, u"Dormant", u"Uśpione"},
    {"Not present", &sStatusNotPresent, u"Not present", u"Nieobecne"},
    {"Low layer down", &sStatusLowLayerDown, u"Low layer down", u"Niższa warstwa nieaktywna"},
    {"Show all connections", &sShowAllConnections, u"Show all network connections",
     u"Pokaż wszystkie połączenia sieciowe"},
    {"port unusable", &sPortUnusable,
     u"Discovery on UDP port %1 could not be used on address %2; the search went on without it.",
     u"Nie można było użyć wykrywania na porcie UDP %1 pod adresem %2; wyszukiwanie odbyło się "
     u"bez niego."},
    {"Other networks", &sOtherNetworks, u"Other networks", u"Inne sieci"},
    {"Subnet", &sSubnet, u"Subnet", u"Podsieć"},
    {"outside", &sOutsideSubnet, u"outside %1", u"poza %1"},
    {"Note", &sNote, u"Note", u"Notatka"},
};

// Test data columns hold the slots as const pointers.
const TTextSlot* Slot(const TTextSlot& slot) {
    // QTest compares the type of a value put into a row with the column's type, so a plain
    // TTextSlot*, which & gives for a non-const slot, would not fit a const TTextSlot* column.
    return &slot;
}

// Lists the table's slots first, in table order, then the tagline and the model names.
// bothLanguagesComplete uses one index for this list and for ExpectedTexts, so nothing may be put
// in front of the table's slots.
std::vector<const TTextSlot*> AllSlots() {
    std::vector<const TTextSlot*> slots;
    for (const TExpectedText& text : ExpectedTexts)
        slots.push_back(text.Slot);
    slots.push_back(&sTagline);
    for (const TTextSlot& slot : sModelNames)
        slots.push_back(&slot);
    return slots;
}

// Returns copies in the order of the slots, so two languages can still be compared after the
// second fill has replaced the first.
std::vector<QString> Texts(const std::vector<const TTextSlot*>& slots) {
    std::vector<QString> texts;
    for (const TTextSlot* slot : slots)
        texts.push_back(slot->Text());
    return texts;
}

} // namespace

class TestTextCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these two by name around the whole run; the tests run in the order they are
    // declared, each _data slot supplying the rows for the test of the same name.
    void initTestCase();
    void cleanupTestCase();

    // Must stay first: it needs a process in which no fill has happened yet.
    void emptyBeforeFirstFill();

    void fixedTexts_data();
    void fixedTexts();
    void bothLanguagesComplete();
    void tagline();
    void operStatusTexts_data();
    void operStatusTexts();
    void referencesFollowLanguageSwitch();
    void concurrentCopiesSeeWholeTexts();
    void countTexts_data();
    void countTexts();
    void countSlots_data();
    void countSlots();

private:
    std::unique_ptr<TDM> FDM;
};

void TestTextCatalogue::initTestCase() {
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
}

void TestTextCatalogue::cleanupTestCase() {
    FDM.reset();
}

void TestTextCatalogue::emptyBeforeFirstFill() {
    const std::vector<const TTextSlot*> slots = AllSlots();
    // 48 table entries, the tagline and 40 model names make 89; a slot added to the table or to
    // the model names changes both figures.
    QCOMPARE(slots.size(), std::size_t{89});
    // A set drops repeated addresses, so a slot listed twice, which could hide one left out, makes
    // this count smaller.
    QCOMPARE(std::set<const TTextSlot*>(slots.begin(), slots.end()).size(), std::size_t{89});
    for (const TTextSlot* slot : slots)
        QVERIFY(slot->Text().isEmpty());
    // Creating the data module fills the tables but no text.
    for (const auto& [code, slot] : FDM->DeviceTypeNames)
        QVERIFY2(slot->Text().isEmpty(), qPrintable(code));
    QCOMPARE(CompanyName, QStringLiteral("QEL Technology"));
}

void TestTextCatalogue::fixedTexts_data() {
    QTest::addColumn<const TTextSlot*>("slot");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    for (const TExpectedText& text : ExpectedTexts) {
        QTest::newRow(text.Name) << text.Slot << QString::fromUtf16(text.English)
                                 << QString::fromUtf16(text.Polish);
    }
}

// Runs each slot through the direct fills and through LoadTexts with language codes. Each switch
// must replace the wording, and loading Polish twice in a row must leave it as it was.
void TestTextCatalogue::fixedTexts() {
    QFETCH(const TTextSlot*, slot);
    QFETCH(QString, english);
    QFETCH(QString, polish);

    FDM->LoadPolishTexts();
    QCOMPARE(slot->Text(), polish);
    FDM->LoadEnglishTexts();
    QCOMPARE(slot->Text(), english);
    FDM->LoadTexts(LangPolish);
    QCOMPARE(slot->Text(), polish);
    FDM->LoadTexts(LangPolish);
    QCOMPARE(slot->Text(), polish);
    FDM->LoadTexts(LangEnglish);
    QCOMPARE(slot->Text(), english);
    // Polish is loaded first so that the English wording has to come from the next call. Without
    // this step, the English left by the load before would satisfy the check even if LangOther did
    // nothing; the same goes for 0 below.
    FDM->LoadTexts(LangPolish);
    FDM->LoadTexts(LangOther);
    QCOMPARE(slot->Text(), english);
    FDM->LoadTexts(LangPolish);
    FDM->LoadTexts(0);
    QCOMPARE(slot->Text(), english);
    QCOMPARE(CompanyName, QStringLiteral("QEL Technology"));
}

void TestTextCatalogue::bothLanguagesComplete() {
    const std::vector<const TTextSlot*> slots = AllSlots();
    FDM->LoadEnglishTexts();
    const std::vector<QString> english = Texts(slots);
    FDM->LoadPolishTexts();
    const std::vector<QString> polish = Texts(slots);

    for (std::size_t i = 0; i < slots.size(); ++i) {
        QVERIFY2(!english[i].isEmpty(), qPrintable(QString::number(i)));
        QVERIFY2(!polish[i].isEmpty(), qPrintable(english[i]));
    }
    // Where the two wordings differ, the Polish fill really writes Polish.
    for (std::size_t i = 0; i < std::size(ExpectedTexts); ++i) {
        // Entries such as MAC or Firmware read the same in both languages and are passed over.
        // QStringView compares the characters, where the raw pointers would only tell whether two
        // literals share an address.
        if (QStringView(ExpectedTexts[i].English) != QStringView(ExpectedTexts[i].Polish))
            QVERIFY2(polish[i] != english[i], qPrintable(english[i]));
    }

    // The model names: every one translated, each language naming 41 distinct models.
    std::vector<const TTextSlot*> models = {&sOtherDevice};
    // "Other device" counts as a model name here, so 1 + 40 slots give the 41 checked below.
    for (const TTextSlot& slot : sModelNames)
        models.push_back(&slot);
    FDM->LoadEnglishTexts();
    const std::vector<QString> englishModels = Texts(models);
    FDM->LoadPolishTexts();
    const std::vector<QString> polishModels = Texts(models);
    for (std::size_t i = 0; i < models.size(); ++i)
        QVERIFY2(englishModels[i] != polishModels[i], qPrintable(englishModels[i]));
    // Two models with the same name would merge in the set and leave 40 instead of 41.
    QCOMPARE(std::set<QString>(englishModels.begin(), englishModels.end()).size(), std::size_t{41});
    QCOMPARE(std::set<QString>(polishModels.begin(), polishModels.end()).size(), std::size_t{41});
}

void TestTextCatalogue::tagline() {
    FDM->LoadEnglishTexts();
    const QString english = sTagline.Text();
    FDM->LoadPolishTexts();
    const QString polish = sTagline.Text();
    QVERIFY(!english.isEmpty());
    QVERIFY(!polish.isEmpty());
    // A text equal to its own upper-case form has no lower-case letter, so the style is checked
    // without fixing the wording.
    QCOMPARE(english, english.toUpper());
    QCOMPARE(polish, polish.toUpper());
    QVERIFY(english != polish);
}

// Codes 0 to 7 each have a slot of their own. The larger codes tried here, 8, 255 and the largest
// 32-bit value, must give the same slot as 4, Unknown.
void TestTextCatalogue::operStatusTexts_data() {
    QTest::addColumn<quint32>("status");
    QTest::addColumn<const TTextSlot*>("slot");
    QTest::newRow("0 Status") << 0u << Slot(sStatus);
    QTest::newRow("1 Up") << 1u << Slot(sStatusUp);
    QTest::newRow("2 Down") << 2u << Slot(sStatusDown);
    QTest::newRow("3 Testing") << 3u << Slot(sStatusTesting);
    QTest::newRow("4 Unknown") << 4u << Slot(sStatusUnknown);
    QTest::newRow("5 Dormant") << 5u << Slot(sStatusDormant);
    QTest::newRow("6 Not present") << 6u << Slot(sStatusNotPresent);
    QTest::newRow("7 Low layer down") << 7u << Slot(sStatusLowLayerDown);
    QTest::newRow("8") << 8u << Slot(sStatusUnknown);
    QTest::newRow("255") << 255u << Slot(sStatusUnknown);
    QTest::newRow("max") << 0xFFFFFFFFu << Slot(sStatusUnknown);
}

void TestTextCatalogue::operStatusTexts() {
    QFETCH(quint32, status);
    QFETCH(const TTextSlot*, slot);
    // Addresses are compared, not wordings, so the result does not depend on which language is
    // loaded.
    QCOMPARE(&OperStatusText(status), slot);
    // A code beyond the table is checked through OperStatusText alone, since indexing with it
    // would read past the end.
    if (status < OperStatusTexts.size())
        QCOMPARE(OperStatusTexts[status], slot);
}

// Shows that a slot pointer can be kept across a language switch: the fill rewrites the text in
// place, so the lookups return the same address and the old pointer reads the new wording.
void TestTextCatalogue::referencesFollowLanguageSwitch() {
    const TTextSlot* const model = FDM->FindDeviceTypeName(FDM->DeviceTypeNames.begin()->first);
    const TTextSlot* const label = FDM->PropertyLabel(9);
    QVERIFY(model != nullptr);
    QVERIFY(label != nullptr);

    FDM->LoadEnglishTexts();
    // Text() hands out a copy that later fills leave alone: copiedLabel still reads "Protocol
    // version" after the Polish fill has turned the slot itself into "Wersja protokołu".
    const QString copiedModel = model->Text();
    const QString copiedLabel = label->Text();
    QCOMPARE(copiedLabel, QStringLiteral("Protocol version"));

    FDM->LoadPolishTexts();
    QCOMPARE(FDM->FindDeviceTypeName(FDM->DeviceTypeNames.begin()->first), model);
    QCOMPARE(FDM->PropertyLabel(9), label);
    QCOMPARE(label->Text(), QStringLiteral("Wersja protokołu"));
    QVERIFY(model->Text() != copiedModel);
    QCOMPARE(copiedLabel, QStringLiteral("Protocol version"));

    FDM->LoadEnglishTexts();
    QCOMPARE(model->Text(), copiedModel);
}

// Three threads copy slots while this thread switches languages. A copy counts as torn if it is
// neither the full English nor the full Polish wording.
void TestTextCatalogue::concurrentCopiesSeeWholeTexts() {
    // Slots of very different lengths, so that a torn copy could not pass for either wording.
    const std::vector<const TTextSlot*> watched = {&sNoAdminRights, &sLabelProtocolVersion,
                                                   &sStatusDormant, &sModelNames.back(), &sYes};
    // Both wordings are recorded before a reader starts; from then on the two lists are only read,
    // so the threads can share them without a lock. The slots already hold Polish when the readers
    // begin, so a copy made before the first fill passes too.
    FDM->LoadEnglishTexts();
    const std::vector<QString> english = Texts(watched);
    FDM->LoadPolishTexts();
    const std::vector<QString> polish = Texts(watched);

    std::atomic<bool> stop{false};
    std::atomic<long> copies{0};
    // Tears are counted here and checked after the join, because a failing QTest macro inside the
    // lambda would only return from the lambda.
    std::atomic<long> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                for (std::size_t i = 0; i < watched.size(); ++i) {
                    // Both comparisons use one copy. Reading the slot twice could report a false
                    // tear: if it held Polish for the first comparison and English for the second,
                    // neither would match.
                    const QString text = watched[i]->Text();
                    if (text != english[i] && text != polish[i])
                        ++torn;
                    ++copies;
                }
            }
        });
    }
    // The fills must overlap the copies, not finish before the readers run.
    while (copies.load() == 0)
        std::this_thread::yield();
    // Enough fills that copies without the lock get caught (torn text or a crash).
    constexpr int Fills = 20000;
    // Even passes load English and odd ones Polish, so the last pass, 19999, leaves Polish; the
    // final comparison relies on that.
    for (int i = 0; i < Fills; ++i) {
        if (i % 2 == 0)
            FDM->LoadEnglishTexts();
        else
            FDM->LoadPolishTexts();
    }
    // The readers are stopped and joined before the checks: a failing check returns at once, and
    // destroying a thread that is still joinable ends the process.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();

    QCOMPARE(torn.load(), 0L);
    QVERIFY(copies.load() > 0);
    QCOMPARE(Texts(watched), polish);
}

// The rows cover the three Polish forms: the first for exactly 1, the second for counts ending in
// 2 to 4 except 12 to 14, the third for the rest. So 22 and 102 take "moduły", while 12 and 112
// take "modułów", and so does 21 although it ends in 1.
void TestTextCatalogue::countTexts_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    const auto row = [](qint64 count, const char* english, const char16_t* polish) {
        QTest::addRow("%lld", static_cast<long long>(count))
            << count << QString::fromLatin1(english) << QString::fromUtf16(polish);
    };
    row(0, "0 modules", u"0 modułów");
    row(1, "1 module", u"1 moduł");
    row(2, "2 modules", u"2 moduły");
    row(4, "4 modules", u"4 moduły");
    row(5, "5 modules", u"5 modułów");
    row(12, "12 modules", u"12 modułów");
    row(13, "13 modules", u"13 modułów");
    row(14, "14 modules", u"14 modułów");
    row(21, "21 modules", u"21 modułów");
    row(22, "22 modules", u"22 moduły");
    row(25, "25 modules", u"25 modułów");
    row(102, "102 modules", u"102 moduły");
    row(112, "112 modules", u"112 modułów");
    row(4102, "4102 modules", u"4102 moduły");
}

void TestTextCatalogue::countTexts() {
    QFETCH(qint64, count);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    // The call passes only a text and a count, and both texts are resolved under the same loaded
    // language, so the number of forms has to decide the rule: count 5 gives the second of two
    // forms here and the third of three below.
    QCOMPARE(CountText(QStringLiteral("%n module|%n modules"), count), english);
    QCOMPARE(CountText(QStringLiteral("%n moduł|%n moduły|%n modułów"), count), polish);
    // A text without forms is the same for every count.
    QCOMPARE(CountText(QStringLiteral("modules: %n"), count),
             QStringLiteral("modules: ") + QString::number(count));
}

void TestTextCatalogue::countSlots_data() {
    QTest::addColumn<const TTextSlot*>("slot");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    const auto row = [](const char* name, const TTextSlot& slot, qint64 count,
                        const char16_t* english, const char16_t* polish) {
        QTest::addRow("%s %lld", name, static_cast<long long>(count))
            << Slot(slot) << count << QString::fromUtf16(english) << QString::fromUtf16(polish);
    };
    // %2 stays in the expected text, as CountText fills in %n and leaves other placeholders as
    // they are. 4102 ends in 02 and takes "adresy"; 4112 ends in 12 and takes "adresów".
    row("too many", sAddressTooMany, 4102,
        u"The list holds 4102 addresses; at most %2 can be searched at once.",
        u"Lista obejmuje 4102 adresy; jednorazowo można przeszukać najwyżej %2.");
    row("too many", sAddressTooMany, 4112,
        u"The list holds 4112 addresses; at most %2 can be searched at once.",
        u"Lista obejmuje 4112 adresów; jednorazowo można przeszukać najwyżej %2.");
    row("countdown", sSearchAgainIn, 1, u"The module restarts; searching again in 1 second.",
        u"Moduł uruchamia się ponownie; ponowne wyszukiwanie za 1 sekundę.");
    row("countdown", sSearchAgainIn, 2, u"The module restarts; searching again in 2 seconds.",
        u"Moduł uruchamia się ponownie; ponowne wyszukiwanie za 2 sekundy.");
    row("countdown", sSearchAgainIn, 15, u"The module restarts; searching again in 15 seconds.",
        u"Moduł uruchamia się ponownie; ponowne wyszukiwanie za 15 sekund.");
    // Each form is a whole sentence, since more than the noun changes: the Polish verb reads
    // "odpowiedział", "odpowiedziały" or "odpowiedziało" for 1, 3 and 12, and English goes from
    // "it is" to "they are".
    row("time ran out", sTimeRanOut, 1,
        u"The search's time ran out before 1 controller answered; it is shown as not answering.",
        u"Czas wyszukiwania minął, zanim odpowiedział 1 sterownik; jest pokazany jako "
        u"nieodpowiadający.");
    row("time ran out", sTimeRanOut, 3,
        u"The search's time ran out before 3 controllers answered; they are shown as not "
        u"answering.",
        u"Czas wyszukiwania minął, zanim odpowiedziały 3 sterowniki; są pokazane jako "
        u"nieodpowiadające.");
    row("time ran out", sTimeRanOut, 12,
        u"The search's time ran out before 12 controllers answered; they are shown as not "
        u"answering.",
        u"Czas wyszukiwania minął, zanim odpowiedziało 12 sterowników; są pokazane jako "
        u"nieodpowiadające.");
    row("password", sPasswordTooLong, 255, u"The password is longer than 255 characters.",
        u"Hasło jest dłuższe niż 255 znaków.");
    row("password", sPasswordTooLong, 24, u"The password is longer than 24 characters.",
        u"Hasło jest dłuższe niż 24 znaki.");
    row("note", sNotePrompt, 200,
        u"Note for the module %1 (at most 200 characters; empty removes it):",
        u"Notatka dla modułu %1 (najwyżej 200 znaków; pusta usuwa notatkę):");
    row("note", sNotePrompt, 1, u"Note for the module %1 (at most 1 character; empty removes it):",
        u"Notatka dla modułu %1 (najwyżej 1 znak; pusta usuwa notatkę):");
    // The digits of the sample addresses must come through untouched; only the limit changes, with
    // "adresów" for 4096 and "adresy" for 4094.
    row("address prompt", sSearchAddressesPrompt, 4096,
        u"IPv4 addresses, ranges (10.1.2.10-10.1.2.60) and blocks (10.1.3.0/24), separated by "
        u"commas or spaces; at most 4096 addresses. Every address gets the discovery requests "
        u"directly, through the routes of this PC; the connections are searched as usual.",
        u"Adresy IPv4, zakresy (10.1.2.10-10.1.2.60) i bloki (10.1.3.0/24), rozdzielone "
        u"przecinkami lub spacjami; najwyżej 4096 adresów. Każdy adres otrzyma zapytania "
        u"wykrywania bezpośrednio, przez trasy tego komputera; połączenia zostaną przeszukane "
        u"jak zwykle.");
    row("address prompt", sSearchAddressesPrompt, 4094,
        u"IPv4 addresses, ranges (10.1.2.10-10.1.2.60) and blocks (10.1.3.0/24), separated by "
        u"commas or spaces; at most 4094 addresses. Every address gets the discovery requests "
        u"directly, through the routes of this PC; the connections are searched as usual.",
        u"Adresy IPv4, zakresy (10.1.2.10-10.1.2.60) i bloki (10.1.3.0/24), rozdzielone "
        u"przecinkami lub spacjami; najwyżej 4094 adresy. Każdy adres otrzyma zapytania "
        u"wykrywania bezpośrednio, przez trasy tego komputera; połączenia zostaną przeszukane "
        u"jak zwykle.");
}

// The slots of texts with a count carry each language's forms: two English,
// three Polish, and the number in each.
void TestTextCatalogue::countSlots() {
    QFETCH(const TTextSlot*, slot);
    QFETCH(qint64, count);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    FDM->LoadEnglishTexts();
    // One separator makes two forms, the English pair; the two separators checked further down
    // make the three Polish ones.
    QCOMPARE(slot->Text().count(u'|'), 1);
    QCOMPARE(CountText(slot->Text(), count), english);
    FDM->LoadPolishTexts();
    // The Polish results are copied out and English is loaded again before they are checked. A
    // failing QCOMPARE returns at once, so checking first could leave Polish loaded for the next
    // row.
    const QString forms = slot->Text();
    const QString translated = CountText(forms, count);
    FDM->LoadEnglishTexts();
    QCOMPARE(forms.count(u'|'), 2);
    QCOMPARE(translated, polish);
}

// A QCoreApplication is enough here, as the tests read texts and open no window.
QTEST_GUILESS_MAIN(TestTextCatalogue)
#include "tst_textcatalogue.moc"
