// What the system says when a call fails: the kind read from the platform's
// code (never from its words), and the sentence the user reads, our text in
// the user's language with the system's words after it.

#include "catalogue.h"
#include "outcome_texts.h"
#include "search_run.h"
#include "socket_error.h"
#include "system_error.h"
#include "texts.h"

#include <QHostAddress>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#ifdef Q_OS_WIN
// The Winsock codes come with windows.h (winerror.h).
#include <windows.h>
#else
#include <cerrno>
#endif

using namespace Qt::StringLiterals;

// Checks how a failed system call is reported: a numeric code becomes a kind of fault with the
// system's words, and these become a sentence in the user's language. The first table covers the
// step from code to kind, the second the step from kind to sentence, and the last two slots follow
// a real failed bind and a whole search message. The slots share one text catalogue, loaded in
// English at the start, and those that switch it to Polish switch it back before they compare.
Q_DECLARE_METATYPE(TSystemFault)

char* toString(TSystemFault fault) {
    // A failed comparison prints the enumerator's number, not its name. QTest::toString allocates
    // the text and Qt Test frees it.
    return QTest::toString(static_cast<int>(fault));
}

class TestSystemError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void kindsFromCodes_data();
    void kindsFromCodes();
    void texts_data();
    void texts();
    void socketThatCannotBind();
    void sendFailureInBothLanguages();

private:
    // Must outlive every slot, since DM keeps a plain pointer to the same object.
    std::unique_ptr<TDM> FDM;
};

void TestSystemError::initTestCase() {
    // Set before the catalogue exists, so that standard paths asked for afterwards are the test
    // ones.
    QStandardPaths::setTestModeEnabled(true);
    FDM = std::make_unique<TDM>(TConfigPersistence::LoadOnly);
    DM = FDM.get();
    FDM->LoadTexts(LangEnglish);
}

void TestSystemError::kindsFromCodes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<TSystemFault>("fault");
#ifdef Q_OS_WIN
    // The Winsock codes are long constants, while the column is declared as int. Qt Test checks
    // that the type of each streamed value matches its column, hence the casts.
    QTest::newRow("network") << int(WSAENETUNREACH) << TSystemFault::NetworkUnreachable;
    QTest::newRow("host") << int(WSAEHOSTUNREACH) << TSystemFault::HostUnreachable;
    QTest::newRow("refused") << int(WSAECONNREFUSED) << TSystemFault::ConnectionRefused;
    QTest::newRow("timed out") << int(WSAETIMEDOUT) << TSystemFault::TimedOut;
    QTest::newRow("address") << int(WSAEADDRNOTAVAIL) << TSystemFault::AddressNotAvailable;
    QTest::newRow("socket access") << int(WSAEACCES) << TSystemFault::PermissionDenied;
    // Sockets and files report a refusal with different codes, and both must end in the same kind.
    QTest::newRow("file access") << int(ERROR_ACCESS_DENIED) << TSystemFault::PermissionDenied;
    QTest::newRow("buffers") << int(WSAENOBUFS) << TSystemFault::NoBufferSpace;
    QTest::newRow("disk full") << int(ERROR_DISK_FULL) << TSystemFault::DiskFull;
    QTest::newRow("write-protected") << int(ERROR_WRITE_PROTECT) << TSystemFault::ReadOnly;
    // A real error with no kind of its own becomes Other, which differs from None, the result for
    // code 0.
    QTest::newRow("other") << int(ERROR_FILE_NOT_FOUND) << TSystemFault::Other;
#else
    QTest::newRow("network") << ENETUNREACH << TSystemFault::NetworkUnreachable;
    QTest::newRow("no route to host") << EHOSTUNREACH << TSystemFault::HostUnreachable;
    QTest::newRow("refused") << ECONNREFUSED << TSystemFault::ConnectionRefused;
    QTest::newRow("timed out") << ETIMEDOUT << TSystemFault::TimedOut;
    QTest::newRow("address") << EADDRNOTAVAIL << TSystemFault::AddressNotAvailable;
    QTest::newRow("access") << EACCES << TSystemFault::PermissionDenied;
    // EPERM and EACCES are separate errno values that share one kind, so the user reads the same
    // sentence for both.
    QTest::newRow("not permitted (a firewall)") << EPERM << TSystemFault::PermissionDenied;
    QTest::newRow("buffers") << ENOBUFS << TSystemFault::NoBufferSpace;
    QTest::newRow("disk full") << ENOSPC << TSystemFault::DiskFull;
    QTest::newRow("read-only") << EROFS << TSystemFault::ReadOnly;
    QTest::newRow("other") << ENOENT << TSystemFault::Other;
#endif
}

void TestSystemError::kindsFromCodes() {
    QFETCH(int, code);
    QFETCH(TSystemFault, fault);
    // The words depend on the system and its language, so the checks below look only at their
    // form; the kind is the part compared exactly.
    const TSystemError error = SystemError(code);
    QCOMPARE(error.Fault, fault);
    // The system's own words, without the full stop a sentence of ours adds.
    QVERIFY(!error.Words.isEmpty());
    QVERIFY2(!error.Words.endsWith(u'.') && error.Words == error.Words.trimmed(),
             qPrintable(error.Words));
    // No code: a failed call that left none is said in the words given, if any.
    QCOMPARE(SystemError(0).Fault, TSystemFault::None);
    // Blanks have to go before the full stop: in "Unknown error. \n" the stop is not the last
    // character until the space and the line break are gone. With words but no code the kind is
    // Other, not None.
    QCOMPARE(SystemError(0, u"Unknown error. \n"_s),
             (TSystemError{TSystemFault::Other, u"Unknown error"_s}));
}

void TestSystemError::texts_data() {
    // Rows give the kind and the words directly, without a system code, so the same table holds on
    // every platform. The words stay in English inside the Polish sentence because they are passed
    // through untranslated.
    QTest::addColumn<TSystemFault>("fault");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("polish");
    QTest::newRow("network unreachable")
        << TSystemFault::NetworkUnreachable << u"Network is unreachable"_s
        << u"the network cannot be reached from this PC (Network is unreachable)"_s
        << u"sieć jest nieosiągalna z tego komputera (Network is unreachable)"_s;
    QTest::newRow("no route") << TSystemFault::HostUnreachable << u"No route to host"_s
                              << u"the address cannot be reached from this PC (No route to host)"_s
                              << u"adres jest nieosiągalny z tego komputera (No route to host)"_s;
    QTest::newRow("refused") << TSystemFault::ConnectionRefused << u"Connection refused"_s
                             << u"the device refused the connection (Connection refused)"_s
                             << u"urządzenie odrzuciło połączenie (Connection refused)"_s;
    QTest::newRow("timed out")
        << TSystemFault::TimedOut << u"Connection timed out"_s
        << u"the device did not answer in time (Connection timed out)"_s
        << u"urządzenie nie odpowiedziało w wyznaczonym czasie (Connection timed out)"_s;
    // The words follow our text in parentheses and without a stop of their own, so that the result
    // can stand inside a longer sentence.
    QTest::newRow("address not available")
        << TSystemFault::AddressNotAvailable << u"Cannot assign requested address"_s
        << u"the connection's address is not available on this PC (Cannot assign requested "
           u"address)"_s
        << u"adres połączenia nie jest dostępny na tym komputerze (Cannot assign requested "
           u"address)"_s;
    QTest::newRow("permission") << TSystemFault::PermissionDenied << u"Operation not permitted"_s
                                << u"the system refused access (Operation not permitted)"_s
                                << u"system odmówił dostępu (Operation not permitted)"_s;
    QTest::newRow("buffers") << TSystemFault::NoBufferSpace << u"No buffer space available"_s
                             << u"the system's send buffers are full (No buffer space available)"_s
                             << u"bufory wysyłania systemu są pełne (No buffer space available)"_s;
    QTest::newRow("disk full") << TSystemFault::DiskFull << u"No space left on device"_s
                               << u"the disk is full (No space left on device)"_s
                               << u"dysk jest pełny (No space left on device)"_s;
    QTest::newRow("read-only") << TSystemFault::ReadOnly << u"Read-only file system"_s
                               << u"the disk is read-only (Read-only file system)"_s
                               << u"dysk jest tylko do odczytu (Read-only file system)"_s;
    // Empty words drop the parentheses too, rather than leaving an empty pair behind.
    QTest::newRow("no words: ours alone")
        << TSystemFault::TimedOut << QString() << u"the device did not answer in time"_s
        << u"urządzenie nie odpowiedziało w wyznaczonym czasie"_s;
    // Other has no text of ours, so the words stand without parentheses and read the same in both
    // languages.
    QTest::newRow("other: the system's words alone")
        << TSystemFault::Other << u"No such file or directory"_s << u"No such file or directory"_s
        << u"No such file or directory"_s;
}

void TestSystemError::texts() {
    QFETCH(TSystemFault, fault);
    QFETCH(QString, words);
    QFETCH(QString, english);
    QFETCH(QString, polish);
    const TSystemError error{fault, words};
    QCOMPARE(SystemErrorText(error), english);
    // The same error object is worded again after the switch: the language is the one loaded when
    // SystemErrorText is called, not when the error was made.
    FDM->LoadTexts(LangPolish);
    const QString translated = SystemErrorText(error);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // Polish loaded for the rows and slots that follow.
    FDM->LoadTexts(LangEnglish);
    QCOMPARE(translated, polish);
}

// The address is none of this PC's: binding fails, and says so whether the
// code is read at once or only the socket's own report is left.
void TestSystemError::socketThatCannotBind() {
    QUdpSocket socket;
    // Clears what an earlier call may have left, so that the code read after bind belongs to bind.
    ClearLastSystemErrorCode();
    if (socket.bind(QHostAddress(u"192.0.2.77"_s), 0))
        QSKIP("this system binds an address none of its own (Wine does)");
    // The code is read straight after the failed bind, before another system call can replace it.
    const TSystemError fromCode = SocketSystemError(socket, LastSystemErrorCode());
    QCOMPARE(fromCode.Fault, TSystemFault::AddressNotAvailable);
    QVERIFY(!fromCode.Words.isEmpty());
    // Passing 0 withholds the code, so the kind has to come from the error the socket itself
    // keeps, and it must be the same one.
    const TSystemError fromSocket = SocketSystemError(socket, 0);
    QCOMPARE(fromSocket.Fault, TSystemFault::AddressNotAvailable);
    QVERIFY(!fromSocket.Words.isEmpty());
}

// The sentence a Polish technician read with English inside: now Polish up to
// the system's own words.
void TestSystemError::sendFailureInBothLanguages() {
    TSearchProblem problem;
    problem.Kind = TSearchProblem::TKind::SendFailed;
    problem.Address = u"10.77.9.1"_s;
    // Filled in by hand, so the test needs neither a network nor a failed send.
    problem.Reason = {TSystemFault::NetworkUnreachable, u"Network is unreachable"_s};
    // The reason is the very text the first row of texts_data expects, placed after the colon. The
    // full stop after the parenthesis belongs to the outer sentence, which is why a system's own
    // stop must not survive in the words.
    QCOMPARE(SearchProblemText(problem),
             u"The search requests could not be sent from 10.77.9.1: the network cannot be "
             u"reached from this PC (Network is unreachable). Modules there may be missing."_s);
    FDM->LoadTexts(LangPolish);
    const QString polish = SearchProblemText(problem);
    // Without a sending address the message takes another form, which says that not all requests
    // could be sent and names no address. Both Polish forms are collected before English is loaded
    // again, and only then compared.
    problem.Address.clear();
    const QString polishByAddress = SearchProblemText(problem);
    FDM->LoadTexts(LangEnglish);
    QCOMPARE(polish, u"Nie udało się wysłać zapytań wyszukiwania z adresu 10.77.9.1: sieć jest "
                     u"nieosiągalna z tego komputera (Network is unreachable). Może brakować "
                     u"modułów."_s);
    QCOMPARE(polishByAddress,
             u"Nie udało się wysłać wszystkich zapytań wyszukiwania pod adresy: sieć jest "
             u"nieosiągalna z tego komputera (Network is unreachable). Może brakować modułów."_s);
}

// The main function made here creates a QCoreApplication, so the test runs without a display. The
// moc file is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(TestSystemError)
#include "tst_systemerror.moc"
