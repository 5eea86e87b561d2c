/*
 * Derives from a label's text the one address a click may open, or "" when the text is neither a
 * web nor a mail address.
 */
#include "common/dialogs/link_labels.h"

#include <QRegularExpression>
#include <QUrl>

QString LinkLabelTarget(const QString &Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty() || text.contains(QRegularExpression(QStringLiteral("\\s")))) return QString();
    QString target = text;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        target = QStringLiteral("http://") + text;
    else if (!text.contains(QLatin1Char(':')) && text.contains(QLatin1Char('@')))
        target = QStringLiteral("mailto:") + text;
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid()) return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QString() : target;
    // A mail URL has no host, so the path must hold the "@": "mailto:info" gives "".
    if (scheme == QLatin1String("mailto")) return url.path().contains(QLatin1Char('@')) ? target : QString();
    return QString();
}
