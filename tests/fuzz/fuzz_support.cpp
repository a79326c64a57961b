/*
 * Gives the fuzz targets a global data module built once per process, checks that abort on
 * failure, and a byte view over the raw input.
 */
#include "fuzz_support.h"

#include "catalogue.h"

#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

void EnsureDataModule() {
    // Lives until the process ends: the engine never returns to tear it down.
    static TDM* const dataModule = [] {
        // Test mode goes on before the module is built, so standard paths looked up from then on
        // are Qt's test locations.
        QStandardPaths::setTestModeEnabled(true);
        auto* dm = new TDM(TConfigPersistence::LoadOnly);
        DM = dm;
        dm->LoadEnglishTexts();
        return dm;
    }();
    (void)dataModule;
}

void Require(bool condition, const char* message) {
    if (condition)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", message);
    std::abort();
}

void RequireValidIds(const TPropertyList& list) {
    for (const auto& entry : list)
        Require(entry.Id <= PropertyId::Last, "property id above 15");
}

QByteArrayView InputBytes(const std::uint8_t* data, std::size_t size) {
    // The view copies nothing, so data must outlive it.
    return QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
