#pragma once

// A fixed corpus of damaged variants of a good file, for the parsers' robustness tests: the
// same seed gives the same variants on every machine, so a failure can be replayed by its index.

#include <QByteArray>
#include <QList>

#include <cstdint>

struct TMutation {
    int Index = 0;
    QByteArray Bytes;
    const char *Kind = ""; // what was done to the good file, for the failure message
};

// Count variants of Good: every number replaced by extreme values (huge, negative, zero, NaN,
// infinite, 2^31), lines cut, doubled and dropped, the file truncated, bytes flipped and
// inserted. The first variants walk the numbers of the file in order; the rest are random
// from Seed.
QList<TMutation> MutatedVariants(const QByteArray &Good, int Count, uint32_t Seed = 1);

// The extreme values a number in a file is replaced with.
const QList<QByteArray> &ExtremeNumbers();
