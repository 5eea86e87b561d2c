#pragma once

#include <QString>

// The settings and folders the fundus frames and the image takeover share: the exchange and
// picture folders and the file extension of the Visucam section of the system configuration,
// the snapshot folder and the names of picture series.

// Visucam/XchgDir when it is an absolute path; empty (none) otherwise.
QString FundusExchangeDir();
// Visucam/PictDir; the database's picture folder when it is missing, a Windows drive path or
// not absolute.
QString FundusPictureDir(const QString &DatabaseImageDir);
// Visucam/FExt, Default when missing.
QString FundusFileExt(const QString &Default);

// "snapshot" in the writable program folder (or in the folder set for tests).
QString SnapshotDir();
// Tests move the snapshot folder below a folder of their own; empty restores the default.
void SetSnapshotBaseDir(const QString &Folder);
// Creates the snapshot folder readable by the user alone (the pictures identify patients);
// true when it exists afterwards.
bool EnsureSnapshotDir();
// Snapshot folder + "/" + the clock's time as "yymmdd-hhnnss-zzz" + "_".
QString NewSeriesPrefix();

// True when the file is a whole picture: a BMP as long as its header says, a JPEG with its
// end marker; other kinds are taken as they are. False for a missing or short file.
bool IsCompletePictureFile(const QString &FileName);
