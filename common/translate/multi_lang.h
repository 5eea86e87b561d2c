#pragma once

#include "common/translate/word_list.h"
#include "platform/delphi/format.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <vector>

class QWidget;
class TExtInifile;

// One segment of a format string: a literal text or a specifier with its formatted value.
struct TArgEntry
{
    bool IsSpec = false;
    QString Specifier; // "%5.2f"
    QString Text;      // the literal, or the formatted value of a specifier
};

// The program's translator: a dictionary read from dict.csv, the registered forms, and the
// texts the dictionary did not know, written out when the translator ends so they can be
// filled in and merged into the dictionary.
//
// The system's own dictionary format, %A/%B templates and missing-entries file are the point
// here, which is why this is not a QTranslator.
class TMultiLang : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxArgEntries = 256;

    explicit TMultiLang(QObject *owner = nullptr);
    ~TMultiLang() override;

    // Loads the dictionary named by the system configuration (once) and switches to Language.
    void OpenDictionary(TExtInifile *Ini, const QString &Language);
    // Translates the form into the current language and keeps it for later switches.
    void Register(QWidget *Form);
    void UnregisterForm(QWidget *Control);
    // Re-translates every registered form and fires OnLangChange.
    void SetLang(const QString &Language);

    QString TranslateString(const QString &Text);
    QString TranslateBetween(const QString &Text, const QString &FromLanguage, const QString &ToLanguage);
    // Format(Fmt, Args) with the format looked up as a template with %A, %B, ... in place of
    // its specifiers, so a translation may reorder them.
    QString FormatTranslate(const QString &Fmt, std::initializer_list<TVarRec> Args);
    // The format itself translated, for a later Format with the same arguments: each
    // specifier comes back with its argument index ("%1:d"), so a reordering holds.
    QString TranslateFormatString(const QString &Fmt);
    void ParseComponent(QObject *Component, const QString &FromLanguage, const QString &ToLanguage);
    void LogMissing(const QString &Text, const QString &FromLanguage, const QString &ToLanguage);

    // The template ("%A of %B") and the segment table of a format; without arguments the
    // specifier entries keep an empty Text. ERangeError beyond MaxArgEntries entries or when
    // an argument is missing.
    static std::vector<TArgEntry> SplitFormat(const QString &Fmt, QString &Template);
    static void FormatEntries(std::vector<TArgEntry> &Entries, std::initializer_list<TVarRec> Args);
    // "%%" gives "%", "%" and a letter the value of that specifier; ERangeError for a letter
    // beyond the specifiers.
    static QString JoinFormat(const QString &Template, const std::vector<TArgEntry> &Entries);

    bool Enabled() const { return m_enabled; }
    const QString &CurrentLanguage() const { return m_currentLanguage; }
    const QString &BaseLanguage() const { return m_baseLanguage; }
    int LanguageCount() const { return m_languageCount; }
    const TWordList *Dictionary() const { return m_dictionary.get(); }
    const QStringList &MissingList() const { return m_missingList; }
    const QString &FailFileName() const { return m_failFileName; }
    void SetFailFileName(const QString &fileName) { m_failFileName = fileName; }
    bool IsRegistered(const QWidget *Form) const;

signals:
    void OnLangChange(TMultiLang *Sender);

private:
    // A text of a form: translated from its original where the form still shows what was
    // written last, else from the text it shows now.
    QString TranslateFormText(const QString &Text, const QString &FromLanguage, const QString &ToLanguage,
                              QString &Origin, QString &OriginLanguage);
    void TranslateObject(QObject *Object, const QString &FromLanguage, const QString &ToLanguage);
    void SaveMissingList();
    void AddMissingLine(const QString &Line);

    QString m_failFileName;
    QStringList m_lineBuffer;
    std::unique_ptr<TWordList> m_dictionary;
    QStringList m_missingList;
    QSet<QString> m_missingKeys; // case-folded lines of m_missingList
    QList<QPointer<QWidget>> m_forms;
    bool m_enabled = false;
    QString m_currentLanguage;
    QString m_baseLanguage;
    int m_languageCount = 0;

    friend class TFormTexts;
};
