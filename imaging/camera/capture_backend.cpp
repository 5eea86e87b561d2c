/*
 * Keeps one replaceable factory for capture backends, which scoped objects exchange and restore,
 * so nested ones must be destroyed in reverse order of construction.
 */
#include "imaging/camera/capture_backend.h"

#include "imaging/camera/v4l2_backend.h"

namespace {
TCaptureBackendFactory &Factory()
{
    // Local to the function, so it is constructed before its first use, whoever asks.
    static TCaptureBackendFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<TCaptureBackend> CreateCaptureBackend()
{
    if (Factory()) return Factory()();
    return std::make_unique<TV4L2Backend>();
}

TScopedCaptureBackendFactory::TScopedCaptureBackendFactory(TCaptureBackendFactory NewFactory)
    : m_previous(std::move(Factory()))
{
    Factory() = std::move(NewFactory);
}

TScopedCaptureBackendFactory::~TScopedCaptureBackendFactory()
{
    Factory() = std::move(m_previous);
}
