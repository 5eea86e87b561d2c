#include "common/convert/micro_sign.h"

#include <atomic>

namespace {
// Read by formatting on any thread, written once at start.
std::atomic<char16_t> g_microSign{char16_t(0x00B5)};
} // namespace

QChar MicroSign()
{
    return QChar(g_microSign.load(std::memory_order_relaxed));
}

void SetMicroSign(QChar sign)
{
    g_microSign.store(sign.unicode(), std::memory_order_relaxed);
}
