#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

// The pictures of an examination as the Images tab lists them, and where their thumbnails go.

constexpr int kThumbnailSize = 128;
// Thumbnails stand in rows of four, each in a cell of this size with a 2-pixel margin.
constexpr int kThumbnailPitch = 130;
constexpr int kThumbnailsPerRow = 4;

// A stored examination's own picture list; a new one's JPEG files directly in its image
// folder (any case of the extension, as the cameras write it); sorted full paths.
QStringList RecordImageFiles(bool Stored, const QStringList &Pictures, const QString &ImageFolder);

// The top left corner of thumbnail Index (from 0) in the scroll box.
QPoint ThumbnailPlace(int Index);

// Whether File may be deleted as a picture of a new examination: it is the file of its name in
// ImageFolder, and no link leads from there out of the folder.
bool DeletableImageFile(const QString &File, const QString &ImageFolder);
