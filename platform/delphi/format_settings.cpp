#include "platform/delphi/format_settings.h"

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

TDecimalSeparatorGuard::TDecimalSeparatorGuard(QChar separator) : m_previous(FormatSettings().DecimalSeparator)
{
    FormatSettings().DecimalSeparator = separator;
}

TDecimalSeparatorGuard::~TDecimalSeparatorGuard()
{
    FormatSettings().DecimalSeparator = m_previous;
}
