#pragma once

#include "common/xml/xml_document.h"

// Media file types of an examination's media objects.
inline constexpr char MMTypeBMP[] = "BMP";
inline constexpr char MMTypeJPG[] = "JPG";
inline constexpr char MMTypeJPEG[] = "JPEG";
inline constexpr char MMTypeGIF[] = "GIF";
inline constexpr char MMTypePNG[] = "PNG";
inline constexpr char MMTypeAVI[] = "AVI";

inline constexpr const char *MMImageTypes[] = {MMTypeBMP, MMTypeJPG, MMTypeJPEG, MMTypeGIF, MMTypePNG};
inline constexpr const char *MMVideoTypes[] = {MMTypeAVI};

// The list of an examination's media files; its date-times carry milliseconds.
class TMMObjects : public TXmlDocument
{
public:
    explicit TMMObjects(QObject *Owner = nullptr);
};
