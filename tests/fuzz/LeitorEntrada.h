#pragma once

// The fuzz input read as the settings a database row may hold: bytes, 32-bit integers, and settings that are
// small most of the time and any 32-bit value now and then.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct LeitorEntrada {
    const uint8_t* p;
    size_t n;
    // The next byte; 0 once the input is used up.
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    qint32 int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return static_cast<qint32>(v);
    }
    // A setting in -4..35 when the byte read is below `pequenos`, else any 32-bit value.
    qint32 configuracao(uint8_t pequenos) {
        const uint8_t b = byte();
        if (b < pequenos) return b % 40 - 4;
        return int32();
    }
};

}  // namespace fuzz
