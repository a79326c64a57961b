#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Secrets (a module's ADDP password) in memory: zeroed where a copy of ours
// ends, so that freed memory, a core file or a swapped-out page does not keep
// them. What Qt or the system copies on their own (a line edit's text, the
// environment, a socket's kernel buffer) is beyond this.

// Zeroes every byte of the array's buffer (its whole capacity, so bytes cut
// off earlier go too) and leaves the array empty, keeping the buffer. Only
// when the array is the buffer's only holder: a buffer it shares is another
// array's too, whose bytes must not change under it, and is merely let go
// (its last holder wipes it); raw data it does not own is let go as well.
void WipeBytes(QByteArray& bytes);

// Bytes that are wiped when they end: every copy holds a buffer of its own
// (never shared, so no holder's wipe is another's loss and none is skipped),
// and each is wiped when it is destroyed, assigned over or moved from. Copies
// made where the value travels (a queued signal's argument, a list's element)
// end wiped the same way.
//
// Threading: a value type; one thread at a time per object, as any value.
class TSecretBytes {
public:
    TSecretBytes() = default;
    explicit TSecretBytes(QByteArrayView bytes);
    TSecretBytes(const TSecretBytes& other);
    TSecretBytes(TSecretBytes&& other) noexcept;
    TSecretBytes& operator=(const TSecretBytes& other);
    TSecretBytes& operator=(TSecretBytes&& other) noexcept;
    ~TSecretBytes();

    QByteArrayView View() const { return FBytes; }
    qsizetype Size() const { return FBytes.size(); }
    bool IsEmpty() const { return FBytes.isEmpty(); }
    // Zeroed and empty from now on.
    void Wipe();

private:
    QByteArray FBytes;
};
