#include "secret_bytes.h"

#include <utility>

void WipeBytes(QByteArray& bytes) {
    if (bytes.isDetached() && bytes.capacity() > 0) {
        // The whole block: bytes removed from the front may sit before data(),
        // and the capacity counts from the block's start.
        char* block = bytes.data() - bytes.data_ptr().freeSpaceAtBegin();
        // Written through a volatile pointer: stores to memory about to be
        // freed must not be left out by the optimizer.
        volatile char* at = block;
        for (qsizetype i = 0; i < bytes.capacity(); ++i)
            at[i] = 0;
        bytes.resize(0);
        return;
    }
    bytes.clear();
}

TSecretBytes::TSecretBytes(QByteArrayView bytes) : FBytes(bytes.data(), bytes.size()) {}

TSecretBytes::TSecretBytes(const TSecretBytes& other)
    : FBytes(other.FBytes.constData(), other.FBytes.size()) {}

TSecretBytes::TSecretBytes(TSecretBytes&& other) noexcept : FBytes(std::move(other.FBytes)) {
    other.FBytes = QByteArray();
}

TSecretBytes& TSecretBytes::operator=(const TSecretBytes& other) {
    if (this != &other) {
        Wipe();
        FBytes = QByteArray(other.FBytes.constData(), other.FBytes.size());
    }
    return *this;
}

TSecretBytes& TSecretBytes::operator=(TSecretBytes&& other) noexcept {
    if (this != &other) {
        Wipe();
        FBytes = std::move(other.FBytes);
        other.FBytes = QByteArray();
    }
    return *this;
}

TSecretBytes::~TSecretBytes() {
    Wipe();
}

void TSecretBytes::Wipe() {
    WipeBytes(FBytes);
}
