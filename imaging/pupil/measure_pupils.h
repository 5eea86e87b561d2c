#pragma once

#include <memory>
#include <vector>

class TDynamicLibrary;

// The pupil measuring library: [Libraries] pupil.dll of the system configuration, else
// libpupil.so from the system folders, with its entry getPupil. There is no Linux build of it,
// so an absent library is the normal case.
class TMeasurePupils
{
public:
    static constexpr const char *LibraryKey = "pupil.dll";
    static constexpr const char *LinuxName = "libpupil.so";
    static constexpr const char *EntryName = "getPupil";

    TMeasurePupils();
    ~TMeasurePupils();
    TMeasurePupils(const TMeasurePupils &) = delete;
    TMeasurePupils &operator=(const TMeasurePupils &) = delete;

    bool IsAvailable() const;
    // The work buffer reallocated when the size changes; none for Size <= 0.
    void SetBufferSize(int Size);
    int BufferSize() const { return int(m_buffer.size()); }

    double Param1 = 0.001;
    double Param2 = 0.05;
    int Param3 = 4;
    int Param4 = 2;
    float Pix2MM = 1.0f; // camera pixels to millimetres

private:
    std::unique_ptr<TDynamicLibrary> m_library;
    void *m_getPupil = nullptr;
    std::vector<unsigned char> m_buffer;
};
