/*
 * Opens the camera library through a process-wide opener that can be swapped; an empty one means
 * libdc1394. A TScopedFGLibraryOpener saves the opener before it and puts it back when destroyed,
 * so nested ones must end in reverse order.
 */
#include "imaging/firewire/fg_library.h"

#include "imaging/firewire/dc1394_library.h"

const char *const FGEntryNames[14] = {"FGGetNodes",     "FGGetCameraHandle", "FGPutCameraHandle",  "FGGetDeviceName",
                                      "FGSetParameter", "FGGetParameter",    "FGGetParameterInfo", "FGOpenCapture",
                                      "FGCloseCapture", "FGStartDevice",     "FGStopDevice",       "FGGetFrame",
                                      "FGPutFrame",     "FGFrameToBmp"};

namespace {
// A function-local static, so it exists at its first use even during static initialisation.
TFGLibraryOpener &Opener()
{
    static TFGLibraryOpener opener;
    return opener;
}
} // namespace

std::unique_ptr<TFGLibrary> OpenFGLibrary()
{
    if (Opener()) return Opener()();
    return OpenDc1394Library();
}

TScopedFGLibraryOpener::TScopedFGLibraryOpener(TFGLibraryOpener Opener_) : m_previous(std::move(Opener()))
{
    Opener() = std::move(Opener_);
}

TScopedFGLibraryOpener::~TScopedFGLibraryOpener()
{
    Opener() = std::move(m_previous);
}
