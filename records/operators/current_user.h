#pragma once

#include <QString>

// The current operator, as registered in section Current of "users.ini" in the base folder.
// The programs only read this file; it is maintained outside them.

// Opens the operators' file on the first call and frees it on the last matching
// FreeCurrentUser, so several users share one file object.
void InitCurrentUser();
void FreeCurrentUser();

// Holds the operators' file open for its lifetime.
class TCurrentUserScope
{
public:
    TCurrentUserScope() { InitCurrentUser(); }
    ~TCurrentUserScope() { FreeCurrentUser(); }
    TCurrentUserScope(const TCurrentUserScope &) = delete;
    TCurrentUserScope &operator=(const TCurrentUserScope &) = delete;
};

// Current/Short and Current/Desc; empty when the file is not open.
QString GetCurrentUserShort();
QString GetCurrentUserDesc();
// "%-3s: %s" of Short and Desc, or " " when Short is "." or blank.
QString FormatUserLabel(const QString &Short, const QString &Desc);
QString GetCurrentUserLabel();
