/*
 * Loads the optional pupil library with its one entry, reads the camera scale from the
 * configuration and keeps a work buffer; if the library or the entry is absent, the object still
 * exists, with IsAvailable false.
 */
#include "imaging/pupil/measure_pupils.h"

#include "imaging/camera/vendor_library.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/dynlib/dynamic_library.h"

TMeasurePupils::TMeasurePupils() : m_library(std::make_unique<TDynamicLibrary>())
{
    if (const TExtInifile *ini = GeneralData().SysIni)
        Pix2MM = float(ini->ReadFloat(QStringLiteral("Pupils"), QStringLiteral("Pix2MM"), 1.0));
    if (!LoadVendorLibrary(*m_library, QLatin1String(LinuxName), QLatin1String(LibraryKey))) {
        WriteDebugLine(kLogVideo, QStringLiteral("pupil.dll not loaded: ") + m_library->ErrorText());
        return;
    }
    m_getPupil = m_library->Symbol(EntryName);
    if (!m_getPupil) {
        WriteDebugLine(kLogVideo, QStringLiteral("pupil.dll (%1) lacks getPupil").arg(m_library->ResolvedPath()));
        // Without the entry the library is unloaded, so IsAvailable stands for both.
        m_library->Unload();
        return;
    }
    WriteDebugLine(kLogVideo, QStringLiteral("pupil.dll loaded from ") + m_library->ResolvedPath());
}

TMeasurePupils::~TMeasurePupils() = default;

bool TMeasurePupils::IsAvailable() const
{
    return m_library->IsLoaded();
}

void TMeasurePupils::SetBufferSize(int Size)
{
    // An unchanged size keeps the old contents; a new one fills the buffer with zeros.
    if (Size <= 0)
        m_buffer = {};
    else if (size_t(Size) != m_buffer.size())
        m_buffer.assign(size_t(Size), 0);
}
