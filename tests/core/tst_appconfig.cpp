/*
 * Checks how the application settings behave on disk: which text in the INI file gives which field
 * value, and which objects write the fields back. Before a case or data row runs, init() chooses
 * its settings directory; a case then typically plants a file with WriteSettingsFile(), builds a
 * TAppConfig or TDM on it and looks at the fields. Writes are checked from outside that object,
 * through StoredLanguageID(), the raw file or a second TAppConfig. Where the write at destruction
 * matters, the object sits in an inner block, and leaving the block is the step that saves. The
 * system language is asked of a separate program, started with a chosen environment.
 */
#include "catalogue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The stored language: where it lives, how it reads back, and who writes it.
// main() points XDG_CONFIG_HOME at a temporary directory before anything can
// open a settings file, so the user's own configuration is never touched.
using namespace Qt::StringLiterals;

// A slot ending in _data fills the rows for the slot of the same name without the ending. QFETCH
// finds a column by its name and type, so both must match the addColumn call.
class TestAppConfig : public QObject {
    Q_OBJECT

public:
    // Members are initialised in the order they are declared, so FRoot copies the argument before
    // FConfigHome moves from it. Declaring FConfigHome first would leave FRoot copying a
    // moved-from string.
    explicit TestAppConfig(QString configHome)
        : FRoot(configHome), FConfigHome(std::move(configHome)) {}

private Q_SLOTS:
    void init();

    void settingsFileLocation();
    void load_data();
    void load();
    void saveRoundTrip_data();
    void saveRoundTrip();
    void savedOnlyOnDestructionWithLoadAndSave();
    void dataModuleSavesLast();
    void chooseFirstLanguage_data();
    void chooseFirstLanguage();
    void systemLanguageID_data();
    void systemLanguageID();
    void addpSettings_data();
    void addpSettings();
    void windowGeometry_data();
    void windowGeometry();
    void tableColumns();

private:
    QString SettingsPath() const;
    // Writes the settings file as a user or an older version might have left it.
    bool WriteSettingsFile(const QByteArray& content) const;
    QVariant StoredLanguageID() const;

    QString FRoot;       // XDG_CONFIG_HOME
    QString FConfigHome; // the settings directory of the running case
    // Numbers the case directories; init() raises it before use, so the first one is case-1.
    int FCase = 0;
};

QString TestAppConfig::SettingsPath() const {
    return FConfigHome + QStringLiteral("/QEL Technology/Trovix.ini");
}

bool TestAppConfig::WriteSettingsFile(const QByteArray& content) const {
    QDir().mkpath(FConfigHome + QStringLiteral("/QEL Technology"));
    QFile file(SettingsPath());
    // Empty content writes 0 bytes, which counts as success, so rows without content run against
    // an empty file rather than a missing one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        return false;
    // QSettings keeps a parsed file while its size and time stay the same; a
    // fresh time for every write makes it read each new content.
    static QDateTime stamp = QDateTime::currentDateTimeUtc().addDays(-1);
    // The stamp is static and so runs on across cases and rows, one second further for each write.
    // Starting a day back keeps it behind the current time that a save by QSettings gives the
    // file.
    stamp = stamp.addSecs(1);
    return file.setFileTime(stamp, QFileDevice::FileModificationTime);
}

// Returns the value as the file holds it, before TAppConfig narrows it: a stored 277 comes back as
// 277 here, but as 21 in LanguageID. In the file the key is Config\LanguageID in section [2]. A
// missing key gives an invalid QVariant, whose text is empty.
QVariant TestAppConfig::StoredLanguageID() const {
    const QSettings settings(SettingsPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("2/Config/LanguageID"));
}

// Qt Test calls this before each test function and, for functions with data, before each row, so
// rows don't share a file either. The one exception is chosen by the function's name as text, so
// renaming settingsFileLocation means changing the string too.
void TestAppConfig::init() {
    // Every case gets a settings file of its own: QSettings keeps parsed files
    // in a process-wide cache, and a file rewritten behind its back within the
    // same second may be served from that cache.
    if (QByteArray(QTest::currentTestFunction()) == "settingsFileLocation")
        FConfigHome = FRoot;
    else
        FConfigHome = FRoot + QStringLiteral("/case-%1").arg(++FCase);
    // QSettings objects that already exist keep their old path, so this has to come before the
    // case builds its TAppConfig.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfigHome);
    // In a new directory there is nothing to remove; the false that remove returns then is ignored
    // on purpose.
    QFile::remove(SettingsPath());
}

// LoadOnly leaves out the write at destruction, but an explicit Save still writes. Here the
// settings directory is XDG_CONFIG_HOME itself, which ties the relative path in SettingsPath() to
// the real location.
void TestAppConfig::settingsFileLocation() {
    TAppConfig config(TConfigPersistence::LoadOnly);
    config.LanguageID = LangPolish;
    config.Save();
    QVERIFY(QFile::exists(SettingsPath()));
    QCOMPARE(StoredLanguageID().toString(), QStringLiteral("21"));
}

void TestAppConfig::load_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("languageId");

    QTest::newRow("no file") << false << QByteArray() << 0;
    // The section exists but holds a different key, which must read the same as no file at all.
    QTest::newRow("no value") << true << QByteArray("[2]\nConfig\\Other=21\n") << 0;
    QTest::newRow("another version's key")
        << true << QByteArray("[1]\nConfig\\LanguageID=21\n") << 0;
    QTest::newRow("English") << true << QByteArray("[2]\nConfig\\LanguageID=9\n") << 9;
    QTest::newRow("Polish") << true << QByteArray("[2]\nConfig\\LanguageID=21\n") << 21;
    QTest::newRow("zero") << true << QByteArray("[2]\nConfig\\LanguageID=0\n") << 0;
    // 277 is 256 + 21, so the low 8 bits leave 21.
    QTest::newRow("277 keeps its low 8 bits")
        << true << QByteArray("[2]\nConfig\\LanguageID=277\n") << 21;
    QTest::newRow("third language") << true << QByteArray("[2]\nConfig\\LanguageID=7\n") << 7;
    // A negative number is narrowed in the same way: -235 + 256 = 21.
    QTest::newRow("negative") << true << QByteArray("[2]\nConfig\\LanguageID=-235\n") << 21;
    QTest::newRow("not a number") << true << QByteArray("[2]\nConfig\\LanguageID=Polish\n") << 0;
    // The whole text has to be a number; the leading 21 isn't picked out of 21x, nor out of 21.5
    // in the next row.
    QTest::newRow("number and text") << true << QByteArray("[2]\nConfig\\LanguageID=21x\n") << 0;
    QTest::newRow("fraction") << true << QByteArray("[2]\nConfig\\LanguageID=21.5\n") << 0;
    QTest::newRow("empty") << true << QByteArray("[2]\nConfig\\LanguageID=\n") << 0;
    // QSettings reads an unquoted comma in an INI value as a list separator, so this arrives as a
    // string list, which doesn't convert to a number.
    QTest::newRow("list") << true << QByteArray("[2]\nConfig\\LanguageID=21, 9\n") << 0;
}

void TestAppConfig::load() {
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(int, languageId);
    if (fileExists)
        QVERIFY(WriteSettingsFile(content));

    const TAppConfig config(TConfigPersistence::LoadOnly);
    QCOMPARE(int(config.LanguageID), languageId);

    // Load replaces whatever the field held.
    TAppConfig reloaded(TConfigPersistence::LoadOnly);
    // No row expects 99, so a Load that left the field alone would fail in every row, also in
    // those where the file gives 0.
    reloaded.LanguageID = 99;
    reloaded.Load();
    QCOMPARE(int(reloaded.LanguageID), languageId);
}

void TestAppConfig::saveRoundTrip_data() {
    QTest::addColumn<int>("languageId");
    QTest::newRow("English") << 9;
    QTest::newRow("Polish") << 21;
    QTest::newRow("unset") << 0;
    QTest::newRow("largest") << 255;
}

// Starts from a file whose value is unreadable text, so the number found afterwards can only come
// from Save. The rows include both ends of the 8-bit range, 0 and 255.
void TestAppConfig::saveRoundTrip() {
    QFETCH(int, languageId);
    QVERIFY(WriteSettingsFile("[2]\nConfig\\LanguageID=Polish\n"));
    {
        TAppConfig config(TConfigPersistence::LoadOnly);
        config.LanguageID = static_cast<std::uint8_t>(languageId);
        config.Save();
    }
    // For the unset row this asks for the text 0: Save writes the zero out and doesn't drop the
    // key, which would read back as empty text.
    QCOMPARE(StoredLanguageID().toString(), QString::number(languageId));
    const TAppConfig reread(TConfigPersistence::LoadOnly);
    QCOMPARE(int(reread.LanguageID), languageId);
}

void TestAppConfig::savedOnlyOnDestructionWithLoadAndSave() {
    QVERIFY(WriteSettingsFile("[2]\nConfig\\LanguageID=277\n"));
    {
        TAppConfig config(TConfigPersistence::LoadAndSave);
        QCOMPARE(int(config.LanguageID), 21);
        config.LanguageID = LangEnglish;
        // The field is back at the 21 it was loaded with, yet the file must change from 277 to 21.
        // The write at destruction therefore can't be skipped on the ground that the value is
        // unchanged.
        config.LanguageID = LangPolish;
        // Changing the field writes nothing until destruction.
        QCOMPARE(StoredLanguageID().toString(), QStringLiteral("277"));
    }
    QCOMPARE(StoredLanguageID().toString(), QStringLiteral("21"));

    {
        // The counterpart: the same kind of change under LoadOnly is lost when the block ends, and
        // the file keeps its 21.
        TAppConfig config(TConfigPersistence::LoadOnly);
        config.LanguageID = LangEnglish;
    }
    QCOMPARE(StoredLanguageID().toString(), QStringLiteral("21"));

    // A first run with nothing stored creates the file at exit.
    QFile::remove(SettingsPath());
    {
        TAppConfig config(TConfigPersistence::LoadAndSave);
        QCOMPARE(int(config.LanguageID), 0);
        // With 0 stored, the choice falls to the system language, here Polish, and the destructor
        // then stores it as 21.
        config.LanguageID = ChooseFirstLanguage(config.LanguageID, LangPolish);
    }
    QCOMPARE(StoredLanguageID().toString(), QStringLiteral("21"));
}

// TDM hands its persistence mode on to the Config it owns, so destroying the data module saves, or
// doesn't save, just as a lone TAppConfig would. A change made through dm.Config as the last step
// still reaches the file.
void TestAppConfig::dataModuleSavesLast() {
    QVERIFY(WriteSettingsFile("[2]\nConfig\\LanguageID=9\n"));
    {
        TDM dm(TConfigPersistence::LoadAndSave);
        QCOMPARE(int(dm.Config.LanguageID), 9);
        QVERIFY(!dm.DeviceTypeNames.empty());
        dm.Config.LanguageID = LangPolish;
    }
    QCOMPARE(StoredLanguageID().toString(), QStringLiteral("21"));
    {
        TDM dm(TConfigPersistence::LoadOnly);
        QCOMPARE(int(dm.Config.LanguageID), 21);
        dm.Config.LanguageID = LangEnglish;
    }
    QCOMPARE(StoredLanguageID().toString(), QStringLiteral("21"));
}

// A stored 9 or 21 wins over the system. A stored 0 means nothing was chosen yet: a Polish system
// then gives 21, and the other systems listed give 9.
void TestAppConfig::chooseFirstLanguage_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("chosen");
    QTest::newRow("first run, Polish system") << 0 << 21 << 21;
    QTest::newRow("first run, English system") << 0 << 9 << 9;
    QTest::newRow("first run, German system") << 0 << 7 << 9;
    QTest::newRow("first run, other language") << 0 << int(LangOther) << 9;
    QTest::newRow("first run, no system language") << 0 << 0 << 9;
    QTest::newRow("Polish stored, English system") << 21 << 9 << 21;
    QTest::newRow("English stored, Polish system") << 9 << 21 << 9;
    // A stored number that is neither 0 nor a supported language gives English at once; the Polish
    // system isn't consulted, as it would be on a first run.
    QTest::newRow("third language stored, Polish system") << 7 << 21 << 9;
    QTest::newRow("Polish stored, Polish system") << 21 << 21 << 21;
}

void TestAppConfig::chooseFirstLanguage() {
    QFETCH(int, stored);
    QFETCH(int, system);
    QFETCH(int, chosen);
    QCOMPARE(int(ChooseFirstLanguage(static_cast<std::uint8_t>(stored),
                                     static_cast<std::uint8_t>(system))),
             chosen);
}

void TestAppConfig::systemLanguageID_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("languageId");
    QTest::newRow("Polish") << QStringLiteral("LC_ALL") << QStringLiteral("pl_PL.UTF-8") << 21;
    QTest::newRow("Polish from LANG") << QStringLiteral("LANG") << QStringLiteral("pl_PL") << 21;
    // The region doesn't count: en_GB and en_US both give 9.
    QTest::newRow("British English")
        << QStringLiteral("LC_ALL") << QStringLiteral("en_GB.UTF-8") << 9;
    QTest::newRow("American English")
        << QStringLiteral("LANG") << QStringLiteral("en_US.UTF-8") << 9;
    // A language that is neither Polish nor English is reported as LangOther, and so is the C
    // locale below; neither case gives 0.
    QTest::newRow("German") << QStringLiteral("LC_ALL") << QStringLiteral("de_DE.UTF-8")
                            << int(LangOther);
    QTest::newRow("C locale") << QStringLiteral("LC_ALL") << QStringLiteral("C") << int(LangOther);
}

// Runs the probe program once per row, because its environment can be set in full before it
// starts. The locale of the test process itself then has no part in the result.
void TestAppConfig::systemLanguageID() {
    QFETCH(QString, variable);
    QFETCH(QString, locale);
    QFETCH(int, languageId);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LC_MESSAGES and LANG, so a value inherited from the tester's shell would
    // hide the one the row sets. All four go first, then one is put back.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(variable, locale);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // SYSTEMLANGUAGE_PROBE must expand to a string literal with the program's path, as
    // QStringLiteral accepts nothing else.
    probe.start(QStringLiteral(SYSTEMLANGUAGE_PROBE), {});
    // Also fails if the program could not be started, not only after the ten seconds.
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray::number(languageId));
}

// The ADDP password offered and the wait for a restarted module: read with
// their defaults, never written (a password typed never reaches the file).
void TestAppConfig::addpSettings_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("restartSeconds");

    QTest::newRow("defaults") << QByteArray() << QByteArray("dbps") << 15;
    QTest::newRow("set") << QByteArray("[2]\nConfig\\ADDPDefaultPassword=site-pw\n"
                                       "Config\\ModuleRestartSeconds=40\n")
                         << QByteArray("site-pw") << 40;
    // Zero is a valid setting and is kept; it isn't taken for a missing value.
    QTest::newRow("no wait") << QByteArray("[2]\nConfig\\ModuleRestartSeconds=0\n")
                             << QByteArray("dbps") << 0;
    // A value beyond the limit falls back to the default of 15; it isn't cut down to the limit.
    QTest::newRow("wait too long")
        << QByteArray("[2]\nConfig\\ModuleRestartSeconds=601\n") << QByteArray("dbps") << 15;
    QTest::newRow("wait not a number")
        << QByteArray("[2]\nConfig\\ModuleRestartSeconds=soon\n") << QByteArray("dbps") << 15;
}

// Uses LoadAndSave so that a write really takes place at the end of the block; under LoadOnly the
// checks on the file would prove nothing.
void TestAppConfig::addpSettings() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, password);
    QFETCH(int, restartSeconds);
    QVERIFY(WriteSettingsFile(content));
    {
        TAppConfig config(TConfigPersistence::LoadAndSave);
        QCOMPARE(config.ADDPDefaultPassword, password);
        QCOMPARE(config.ModuleRestartSeconds, restartSeconds);
        config.ADDPDefaultPassword = "typed-secret";
        config.ModuleRestartSeconds = 3;
    }
    // Searches the raw text of the whole file, so the typed password would be found under whatever
    // key it had been written.
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY2(!saved.contains("typed-secret"), saved.constData());
    // This is a plain text search, so a stored 30 would match as well. A new row in
    // addpSettings_data must not use a number of seconds that begins with 3.
    QVERIFY2(!saved.contains("ModuleRestartSeconds=3"), saved.constData());
}

// The main window's place: read back as it was stored, or not at all.
void TestAppConfig::windowGeometry_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximized");

    // The left edge is negative for a screen to the left of the first one, so a negative position
    // must not be taken for an invalid one.
    const QByteArray place = "[2]\nConfig\\WindowLeft=-1200\nConfig\\WindowTop=40\n"
                             "Config\\WindowWidth=1100\nConfig\\WindowHeight=760\n";
    QTest::newRow("never stored") << QByteArray() << QRect() << false;
    QTest::newRow("stored, on a screen left of the first")
        << place << QRect(-1200, 40, 1100, 760) << false;
    QTest::newRow("maximized") << place + "Config\\WindowMaximized=true\n"
                               << QRect(-1200, 40, 1100, 760) << true;
    // The height is missing. One bad part discards the whole rectangle, and the maximized flag
    // with it, although true is stored here.
    QTest::newRow("a part missing")
        << QByteArray("[2]\nConfig\\WindowLeft=10\nConfig\\WindowTop=40\n"
                      "Config\\WindowWidth=1100\nConfig\\WindowMaximized=true\n")
        << QRect() << false;
    // A width of 0 counts as invalid, like the unreadable number in the next row. Both rows change
    // one part of a copy of the full block.
    QTest::newRow("no width") << QByteArray(place).replace("Width=1100", "Width=0") << QRect()
                              << false;
    QTest::newRow("not a number") << QByteArray(place).replace("Top=40", "Top=top") << QRect()
                                  << false;
}

void TestAppConfig::windowGeometry() {
    QFETCH(QByteArray, content);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximized);
    QVERIFY(WriteSettingsFile(content));
    {
        const TAppConfig config(TConfigPersistence::LoadOnly);
        QCOMPARE(config.WindowGeometry, geometry);
        QCOMPARE(config.WindowMaximized, maximized);
    }
    // Saved beside the language, and read back the same.
    {
        TAppConfig config(TConfigPersistence::LoadOnly);
        config.WindowGeometry = QRect(30, 20, 1000, 700);
        // Saving the opposite of what the row loaded makes the flag change each time, so both true
        // to false and false to true are covered.
        config.WindowMaximized = !maximized;
        config.Save();
    }
    const TAppConfig reread(TConfigPersistence::LoadOnly);
    QCOMPARE(reread.WindowGeometry, QRect(30, 20, 1000, 700));
    QCOMPARE(reread.WindowMaximized, !maximized);
}

// The module table's columns: nothing written until they are set, then read
// back as written, beside the other settings.
void TestAppConfig::tableColumns() {
    {
        TAppConfig config(TConfigPersistence::LoadOnly);
        QVERIFY(config.TableColumns.isEmpty());
        config.LanguageID = LangPolish;
        config.Save();
    }
    // Save did write the language, so the file exists; an empty column list must leave its key out
    // altogether.
    QVERIFY(!QSettings(SettingsPath(), QSettings::IniFormat).contains(u"2/Config/TableColumns"_s));
    {
        TAppConfig config(TConfigPersistence::LoadOnly);
        config.TableColumns = {u"mac:140"_s, u"ip:120"_s, u"note:60"_s};
        config.TableSortColumn = u"mac"_s;
        config.TableSortDescending = true;
        config.Save();
    }
    const TAppConfig reread(TConfigPersistence::LoadOnly);
    // The lists are compared entry by entry, so the order of the columns has to survive as well as
    // their texts.
    QCOMPARE(reread.TableColumns, (QStringList{u"mac:140"_s, u"ip:120"_s, u"note:60"_s}));
    QCOMPARE(reread.TableSortColumn, u"mac"_s);
    QVERIFY(reread.TableSortDescending);
    // The second save came from an object that had only loaded the language, and it must not lose
    // it.
    QCOMPARE(reread.LanguageID, LangPolish);
}

// Written out by hand because the environment variable has to be set before the application object
// exists. The temporary directory is declared first and so destroyed last, after the test object
// and the application. The exit code is the result of qExec, which is 0 when no test failed.
int main(int argc, char** argv) {
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QCoreApplication app(argc, argv);
    TestAppConfig test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appconfig.moc"
