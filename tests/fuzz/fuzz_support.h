#pragma once

#include "device_record.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: the data module the decoders read (created once
// per process, test-mode settings, English texts) and the invariants every
// decoded record must hold. A broken invariant aborts, which the fuzzing engine
// and the corpus replay both report.

void EnsureDataModule();

// Aborts with the message when condition is false.
void Require(bool condition, const char* message);

// Every property id lies in 0..15.
void RequireValidIds(const TPropertyList& list);

QByteArrayView InputBytes(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
