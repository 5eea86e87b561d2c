#include "mfcommon/windows/acquisition/oem_text.h"

#include <cerrno>
#include <iconv.h>

namespace mfwindows {

namespace {
// One conversion of code page 850 for the call; iconv keeps state, so none is shared.
class TOemConverter
{
public:
    TOemConverter() : FHandle(iconv_open("CP850", "UTF-16LE")) {}
    ~TOemConverter()
    {
        if (Valid()) iconv_close(FHandle);
    }
    TOemConverter(const TOemConverter &) = delete;
    TOemConverter &operator=(const TOemConverter &) = delete;

    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    char Convert(char16_t Unit)
    {
        if (Unit < 0x80) return char(Unit);
        if (!Valid()) return '?';
        char in[2] = {char(Unit & 0xFF), char(Unit >> 8)};
        char out[4];
        char *inPtr = in;
        char *outPtr = out;
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        const size_t done = iconv(FHandle, &inPtr, &inLeft, &outPtr, &outLeft);
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        if (done == size_t(-1) || outPtr - out != 1) return '?';
        return out[0];
    }

private:
    iconv_t FHandle;
};
} // namespace

QByteArray ToOemText(const QString &Text)
{
    TOemConverter converter;
    QByteArray oem;
    oem.reserve(Text.size());
    // A surrogate half alone is no character of the page, so a character beyond the BMP becomes
    // "??" and the length in text units stays.
    for (const QChar c : Text)
        oem += converter.Convert(c.unicode());
    return oem;
}

} // namespace mfwindows
