// Wiping a secret's bytes: the whole buffer of the one holder, never a buffer
// another array still reads, never memory the array does not own; and secret
// values whose every copy has bytes of its own to wipe.
#include "secret_bytes.h"

#include <QTest>

#include <algorithm>

class TestSecretBytes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wipeZeroesTheWholeBuffer();
    void sharedOrForeignBytesAreLeftAlone();
    void secretCopiesHoldTheirOwnBytes();
};

void TestSecretBytes::wipeZeroesTheWholeBuffer() {
    QByteArray line("s3cret-77\n");
    line.chop(1); // cut off, still in the buffer
    const char* buffer = line.constData();
    const qsizetype capacity = line.capacity();
    QVERIFY(capacity >= 10);
    WipeBytes(line);
    QVERIFY(line.isEmpty());
    // The buffer stays the array's, so it can be read here.
    QCOMPARE(line.constData(), buffer);
    QVERIFY(std::all_of(buffer, buffer + capacity, [](char c) { return c == 0; }));
}

void TestSecretBytes::sharedOrForeignBytesAreLeftAlone() {
    QByteArray first("s3cret-77");
    const QByteArray second = first; // one buffer, two holders
    WipeBytes(first);
    QVERIFY(first.isEmpty());
    QCOMPARE(second, QByteArray("s3cret-77"));

    // Bytes the array only points to (read-only here: writing would crash).
    static const char text[] = "s3cret-77";
    QByteArray raw = QByteArray::fromRawData(text, qsizetype(sizeof text) - 1);
    WipeBytes(raw);
    QVERIFY(raw.isEmpty());
    QCOMPARE(QByteArray(text), QByteArray("s3cret-77"));
}

void TestSecretBytes::secretCopiesHoldTheirOwnBytes() {
    const TSecretBytes original(QByteArrayView("s3cret-77"));
    TSecretBytes copy = original;
    QVERIFY(copy.View().data() != original.View().data());
    const char* copied = copy.View().data();
    copy.Wipe();
    QVERIFY(copy.IsEmpty());
    QVERIFY(std::all_of(copied, copied + 9, [](char c) { return c == 0; }));
    QCOMPARE(original.View().toByteArray(), QByteArray("s3cret-77"));

    TSecretBytes assigned;
    assigned = original;
    QVERIFY(assigned.View().data() != original.View().data());
    TSecretBytes moved = std::move(assigned);
    QVERIFY(assigned.IsEmpty()); // NOLINT(bugprone-use-after-move): what a move leaves
    QCOMPARE(moved.View().toByteArray(), QByteArray("s3cret-77"));
}

QTEST_GUILESS_MAIN(TestSecretBytes)
#include "tst_secretbytes.moc"
