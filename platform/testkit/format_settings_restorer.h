#pragma once

#include "platform/delphi/format_settings.h"

// Puts the process-wide format settings back as they were when it was made.
class TFormatSettingsRestorer
{
public:
    TFormatSettingsRestorer() : m_saved(FormatSettings()) {}
    ~TFormatSettingsRestorer() { FormatSettings() = m_saved; }
    TFormatSettingsRestorer(const TFormatSettingsRestorer &) = delete;
    TFormatSettingsRestorer &operator=(const TFormatSettingsRestorer &) = delete;

private:
    TFormatSettings m_saved;
};
