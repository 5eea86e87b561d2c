/*
 * Translates the texts of registered forms and of single strings through a dictionary file, and
 * collects the texts it finds no translation for. OpenDictionary has to succeed first; until then
 * the translator is disabled and texts pass through unchanged. SetLang then walks every registered
 * form with ParseComponent and TranslateObject, while strings and format strings go through
 * TranslateBetween. Lookups that fail end in LogMissing, whose lines the destructor saves to a
 * file. Form objects carry their source texts in a dynamic property, which TFormTexts reads and
 * writes back around each pass.
 */
#include "common/translate/multi_lang.h"

#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "common/translate/translate_errors.h"
#include "platform/paths/paths.h"
#include "platform/profile/private_profile.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QVariantMap>

#include <algorithm>

namespace {
const QString kEnglish = QStringLiteral("English");
const QString kCRLF = QStringLiteral("\r\n");
// Where a form object keeps the texts it had before translation, so every switch starts from
// the English original instead of translating a translation.
const char *const kOriginalsProperty = "ostrelOriginalTexts";
// Placeholders of a translated format are the letters A to Z.
constexpr int kMaxFormatSpecifiers = 26;

// The names of a new system configuration's language list.
const char *const kDefaultLanguages[] = {"English", "German", "French", "Spanish"};

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// A text without a letter from A to Z counts as having no words, so one written wholly in another
// script is not looked up.
bool HasAsciiLetter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), IsAsciiLetter);
}

// Numbers, single characters and texts without a letter are no words of any language.
bool IsTranslatable(const QString &text)
{
    if (text.size() < 2) return false;
    int number = 0;
    if (TryStrToInt(text, number)) return false;
    return HasAsciiLetter(text);
}

// The type letters that end a format specifier (those Format knows, in either case).
bool IsTypeLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'd':
    case 'u':
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm':
    case 'p':
    case 's':
    case 'x': return true;
    default: return false;
    }
}

// A template holds words only outside its "%A" placeholders and "%%".
bool TemplateHasWords(const QString &templ)
{
    const qsizetype n = templ.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = templ.at(i);
        // The character after "%" is skipped, so a placeholder's own letter does not count: "%A:
        // %B" has no words, "%A mm" has.
        if (c == QLatin1Char('%') && i + 1 < n) {
            ++i;
            continue;
        }
        if (IsAsciiLetter(c)) return true;
    }
    return false;
}

// The tool tip a QAction shows by itself: its text without "&" and "...".
QString ImplicitActionToolTip(const QString &text)
{
    QString s = text;
    s.remove(QStringLiteral("..."));
    // After a removal the loop still steps forward, so the next character is passed over: "&&"
    // keeps one "&", just as a menu shows it.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.at(i) == QLatin1Char('&')) s.remove(i, 1);
    return s.trimmed();
}

// A bare ini name lives in the profile folder, and so do the files beside it.
QString FolderOf(const QString &fileName)
{
    // The result ends in a slash because callers append a bare file name.
    return QFileInfo(ProfileFilePath(fileName)).absolutePath() + QLatin1Char('/');
}

// The misses go beside the system configuration. A folder without write permission was
// protected by an administrator, also against the superuser: then the user's data folder
// takes them (WritableDirFor without a program folder).
QString MissesFolder(const QString &configFolder)
{
    const QFileInfo info(configFolder);
    // For the superuser isWritable is true whatever the permission bits say, so the owner's write
    // bit is tested as well.
    if (info.isDir() && info.isWritable() && (info.permissions() & QFileDevice::WriteOwner)) return configFolder;
    return WritableDirFor(QString(), QFileInfo(ProgramFileName()).completeBaseName()) + QLatin1Char('/');
}

// dict.csv may have been copied with another spelling of its name.
QString FindFileNoCase(const QString &folder, const QString &name)
{
    const QString exact = folder + name;
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder + entry;
    // With no match the exact path is returned, which gives the caller a usable name for creating
    // the file.
    return exact;
}
} // namespace

// The texts of one form object while it is translated: each slot ("text", "item:3") keeps
// its origin, the origin's language and the text written last.
class TFormTexts
{
public:
    TFormTexts(TMultiLang &translator, QObject *object, const QString &from, const QString &to)
        : m_translator(translator), m_object(object), m_from(from), m_to(to),
          m_slots(object->property(kOriginalsProperty).toMap())
    {
    }
    // Storing the slots here covers the early returns in TranslateObject too. The object must
    // outlive this helper.
    ~TFormTexts()
    {
        if (m_dirty) m_object->setProperty(kOriginalsProperty, m_slots);
    }
    // A copy would write the property a second time from its own, possibly older, slots.
    TFormTexts(const TFormTexts &) = delete;
    TFormTexts &operator=(const TFormTexts &) = delete;

    // A slot stores origin, origin language and last result. "Open", shown in German as "Öffnen",
    // is kept as {Open, English, Öffnen}. On a switch to French the current text equals the third
    // entry, so the lookup runs from "Open" in English and not from "Öffnen". If the form has set
    // another text meanwhile, that text is the new source, in the language being left. Empty texts
    // are returned without touching the slot.
    QString Translate(const QString &slot, const QString &current)
    {
        if (current.isEmpty()) return current;
        QString source = current;
        QString sourceLanguage = m_from;
        // A text changed in code since the last translation is taken as it stands now.
        const QStringList entry = m_slots.value(slot).toStringList();
        if (entry.size() == 3 && entry.at(2) == current) {
            source = entry.at(0);
            sourceLanguage = entry.at(1);
        }
        QString origin;
        QString originLanguage;
        const QString result = m_translator.TranslateFormText(source, sourceLanguage, m_to, origin, originLanguage);
        m_slots.insert(slot, QStringList{origin, originLanguage, result});
        m_dirty = true;
        return result;
    }

private:
    TMultiLang &m_translator;
    QObject *m_object;
    QString m_from;
    QString m_to;
    QVariantMap m_slots;
    bool m_dirty = false;
};

// Both languages start out the same, so nothing is translated before the first switch.
TMultiLang::TMultiLang(QObject *owner) : QObject(owner), m_currentLanguage(kEnglish), m_baseLanguage(kEnglish) {}

TMultiLang::~TMultiLang()
{
    // The first line of the list is the header, so a size above one means that at least one text
    // was missed.
    if (m_enabled && m_missingList.size() > 1) SaveMissingList();
    m_enabled = false;
    // The shared pointer must not outlive this object, but a translator installed by someone else
    // stays.
    if (Translator() == this) SetTranslator(nullptr);
}

void TMultiLang::OpenDictionary(TExtInifile *Ini, const QString &Language)
{
    QString language = Language;
    // The dictionary is opened once. Later calls, or calls without an ini, skip this block and
    // merely switch the language.
    if (Ini && !m_dictionary) {
        m_baseLanguage = kEnglish;
        const QString folder = FolderOf(Ini->FileName());
        QString dictPath = NormalizeSlashes(Ini->ReadOrAddString(QStringLiteral("Language"), QStringLiteral("Dict"),
                                                                 folder + QStringLiteral("dict.csv")));
        // A relative path counts from the ini's folder. If the path leads nowhere, it gives way to
        // dict.csv in that folder, in any spelling, and that is also where a new dictionary is
        // created.
        if (QFileInfo(dictPath).isRelative()) dictPath = folder + dictPath;
        if (!QFileInfo::exists(dictPath)) dictPath = FindFileNoCase(folder, QStringLiteral("dict.csv"));

        // Each program and language has a file of misses of its own.
        m_failFileName = MissesFolder(folder) +
                         MakeValidFileName(QStringLiteral("dictfail_") + QStringLiteral("_") + Language.toLower() +
                                           QStringLiteral("_") + QFileInfo(ProgramFileName()).completeBaseName() +
                                           QStringLiteral(".csv"));

        // An empty first entry means that the configuration has no language list. The section is
        // cleared first so that stray higher numbers do not mix with the defaults, and the
        // language asked for gives way to English.
        if (Ini->ReadString(QStringLiteral("Languages"), QStringLiteral("1"), QString()).isEmpty()) {
            Ini->EraseSection(QStringLiteral("Languages"));
            int number = 1;
            for (const char *name : kDefaultLanguages)
                Ini->WriteString(QStringLiteral("Languages"), QString::number(number++), QString::fromLatin1(name));
            Ini->WriteString(QStringLiteral("Language"), QStringLiteral("Language"), kEnglish);
            language = kEnglish;
        }

        if (!QFileInfo::exists(dictPath)) {
            QString header;
            // Numbering starts at 1 and a gap ends the list: with entries 1, 2 and 4 the header
            // gets two languages.
            for (int i = 1;; ++i) {
                const QString name = Ini->ReadString(QStringLiteral("Languages"), QString::number(i), QString());
                if (name.isEmpty()) break;
                header += name + QLatin1Char(';');
            }
            // A folder that takes no new file leaves the translator disabled, as a missing
            // dictionary does.
            QFile file(dictPath);
            if (file.open(QIODevice::WriteOnly)) {
                file.write((header + kCRLF).toUtf8());
                file.close();
            } else {
                LogTranslation(QStringLiteral("Cannot create ") + dictPath + QStringLiteral(": ") + file.errorString());
            }
        }

        m_dictionary = std::make_unique<TWordList>(dictPath);

        // The names are read back from the dictionary and not from the ini, since its columns
        // decide what can be translated. The first empty name ends the count.
        QString headerLine;
        m_languageCount = 0;
        for (int i = 1; i <= TWordList::MaxLanguages; ++i) {
            const QString name = m_dictionary->GetLanguageName(i);
            if (name.isEmpty()) break;
            ++m_languageCount;
            if (i > 1) headerLine += m_dictionary->Separator();
            headerLine += TWordList::QuoteField(name, m_dictionary->Separator());
        }
        // Without a language the translator stays disabled. The header goes in as first line and
        // as key, so the list has the same columns as the dictionary.
        if (m_languageCount > 0) {
            m_missingList = QStringList{headerLine};
            m_missingKeys = {headerLine.toCaseFolded()};
            m_enabled = true;
        }
    }
    SetLang(language);
}

bool TMultiLang::IsRegistered(const QWidget *Form) const
{
    for (const QPointer<QWidget> &form : m_forms)
        if (form.data() == Form) return true;
    return false;
}

void TMultiLang::Register(QWidget *Form)
{
    if (!Form) return;
    // Forms that were destroyed leave null pointers behind; they are dropped before the list
    // grows.
    m_forms.removeIf([](const QPointer<QWidget> &form) { return form.isNull(); });
    if (IsRegistered(Form)) return;
    // A form created before the dictionary opened is kept too, and translated on the switch.
    m_forms.append(Form);
    if (!m_enabled || m_currentLanguage == m_baseLanguage) return;
    try {
        // A new form is taken to be in the base language, whatever language the others show now.
        ParseComponent(Form, m_baseLanguage, m_currentLanguage);
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("TMultiLang:Register: Exception ") + ExceptionClassName(e), TMsgDlgType::mtError,
                   mbOK);
    }
}

void TMultiLang::UnregisterForm(QWidget *Control)
{
    // The pointer is compared and not followed, so it may belong to a form that is being
    // destroyed.
    m_forms.removeIf([Control](const QPointer<QWidget> &form) { return form.isNull() || form.data() == Control; });
}

void TMultiLang::SetLang(const QString &Language)
{
    if (!m_enabled) {
        LogTranslation(QStringLiteral("ML Function disabled."));
        return;
    }
    if (Language == m_currentLanguage) return;
    const int index = m_dictionary->IndexOfLanguage(Language);
    // Language indexes start at 1, and 0 means not found. The current language then stays as it
    // is.
    if (index == 0) {
        LogTranslation(QStringLiteral("Lang not available: ") + Language);
        return;
    }
    // The dictionary's spelling, so "german" and "German" are one language.
    const QString language = m_dictionary->GetLanguageName(index);
    if (language == m_currentLanguage) return;

    // The loop runs over a copy because a message box runs its own event loop, in which forms can
    // be registered or removed. A form destroyed meanwhile shows up as a null pointer and is
    // skipped.
    const QList<QPointer<QWidget>> forms = m_forms;
    for (const QPointer<QWidget> &form : forms) {
        if (form.isNull()) continue;
        try {
            ParseComponent(form, m_currentLanguage, language);
        } catch (const std::exception &e) {
            MessageDlg(QStringLiteral("ML_SetLang:ParseComponent ") + form->objectName() +
                           QStringLiteral(": Exception ") + ExceptionClassName(e),
                       TMsgDlgType::mtError, mbOK);
        }
    }
    // The language changes after the forms are done, since they are translated from the old one.
    // The signal comes last, so receivers already find the new language in place.
    m_currentLanguage = language;
    emit OnLangChange(this);
}

QString TMultiLang::TranslateString(const QString &Text)
{
    if (!m_enabled) return Text;
    return TranslateBetween(Text, m_baseLanguage, m_currentLanguage);
}

// A miss is not reported to the caller, who gets the text back as it was; it shows in the log and
// in the list of misses.
QString TMultiLang::TranslateBetween(const QString &Text, const QString &FromLanguage, const QString &ToLanguage)
{
    if (!m_dictionary || FromLanguage == ToLanguage || !IsTranslatable(Text)) return Text;
    if (!Text.contains(QLatin1Char('\n'))) {
        QString result;
        if (m_dictionary->Translate(FromLanguage, ToLanguage, result, Text)) return result;
        LogMissing(Text, FromLanguage, ToLanguage);
        return Text;
    }

    // Line by line. A CR LF text comes back with a CR LF after every line; a text broken
    // with LF alone keeps its shape. Empty lines stay and record no miss.
    const bool crlf = Text.contains(kCRLF);
    // The buffer is a member shared by all calls, so nothing in the loop may lead back into this
    // method.
    m_lineBuffer = TWordList::SplitLines(Text);
    for (QString &line : m_lineBuffer) {
        // Lines are looked up one by one, so a text can come back partly translated, with the
        // missed lines in the source language.
        if (line.isEmpty()) continue;
        QString result;
        if (m_dictionary->Translate(FromLanguage, ToLanguage, result, line))
            line = result;
        else
            LogMissing(line, FromLanguage, ToLanguage);
    }
    QString joined;
    if (crlf) {
        for (const QString &line : m_lineBuffer)
            joined += line + kCRLF;
    } else {
        joined = m_lineBuffer.join(QLatin1Char('\n'));
        // join sets a line feed between lines but none after the last, so a final one is put back
        // here.
        if (Text.endsWith(QLatin1Char('\n'))) joined += QLatin1Char('\n');
    }
    m_lineBuffer.clear();
    return joined;
}

QString TMultiLang::TranslateFormText(const QString &Text, const QString &FromLanguage, const QString &ToLanguage,
                                      QString &Origin, QString &OriginLanguage)
{
    // Both outputs are set before the first return, so the caller can store them on every path.
    Origin = Text;
    OriginLanguage = FromLanguage;
    if (!m_dictionary || FromLanguage == ToLanguage || !IsTranslatable(Text)) return Text;
    // Texts of several lines skip the reverse lookup below; their origin is the text as given.
    if (Text.contains(QLatin1Char('\n'))) return TranslateBetween(Text, FromLanguage, ToLanguage);
    QString result;
    if (m_dictionary->Translate(FromLanguage, ToLanguage, result, Text)) return result;
    // Set through TranslateText before the form was registered: already in the target
    // language, and no miss.
    if (m_dictionary->Translate(ToLanguage, FromLanguage, result, Text)) {
        Origin = result;
        return Text;
    }
    LogMissing(Text, FromLanguage, ToLanguage);
    return Text;
}

void TMultiLang::LogMissing(const QString &Text, const QString &FromLanguage, const QString &ToLanguage)
{
    LogTranslation(QStringLiteral("Translate failed from ") + FromLanguage + QStringLiteral(" to ") + ToLanguage +
                   QStringLiteral(": ") + Text);
    if (!m_dictionary || m_languageCount == 0) return;
    const QString separator = m_dictionary->Separator();
    // Builds a dictionary line with the text in one column and the others empty: with four
    // languages, "Open" in column 1 and ";" as separator give "Open;;;".
    auto buildLine = [&](int column, bool markOperator) {
        QStringList fields;
        for (int i = 1; i <= m_languageCount; ++i)
            fields.append(i == column ? TWordList::QuoteField(Text, separator) : QString());
        QString line = fields.join(separator);
        // Texts with operator names are marked for the translator.
        if (markOperator && Text.contains(QStringLiteral("Bediener"))) line.prepend(QLatin1Char('_'));
        return line;
    };
    // The base language line is checked first, whatever the source language: a text already noted
    // there is not noted again under another column.
    const QString baseLine = buildLine(m_dictionary->IndexOfLanguage(m_baseLanguage), true);
    if (m_missingKeys.contains(baseLine.toCaseFolded())) return;
    if (FromLanguage != m_baseLanguage)
        AddMissingLine(buildLine(m_dictionary->IndexOfLanguage(FromLanguage), false));
    else
        AddMissingLine(baseLine);
}

void TMultiLang::AddMissingLine(const QString &Line)
{
    // The list compares lines ignoring case, as the runtime's string lists do.
    const QString key = Line.toCaseFolded();
    if (m_missingKeys.contains(key)) return;
    // The set answers the duplicate test quickly, while the list keeps the order and the spelling
    // first seen. Both must be extended together.
    m_missingKeys.insert(key);
    m_missingList.append(Line);
}

void TMultiLang::SaveMissingList()
{
    // This runs from the destructor, which no exception may leave, so failures end in a message
    // box.
    try {
        // QSaveFile writes to a temporary file and replaces the target on commit, so a failed
        // write leaves an earlier file intact.
        QSaveFile file(m_failFileName);
        if (!file.open(QIODevice::WriteOnly))
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(m_failFileName), file.errorString()));
        // Missed texts may carry patient data: for the user alone.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QByteArray bytes;
        for (const QString &line : std::as_const(m_missingList))
            bytes += (line + kCRLF).toUtf8();
        // A short write and a failed commit are handled alike; a full disk may show up in either.
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(m_failFileName), file.errorString()));
    } catch (const std::exception &e) {
        MessageDlg(QStringLiteral("MultiLang: ") + ExceptionClassName(e) + QStringLiteral(" in FileAccess ") +
                       m_failFileName + QStringLiteral(": ") + ExceptionMessage(e),
                   TMsgDlgType::mtError, mbOK);
    }
}

// How the form's objects carry their texts:
//   hints     the tool tip of every widget, an action's own tool tip, the tool tips of tabs
//   captions  the text of buttons (push, tool, check and radio buttons), labels and actions
//             (menu items), the title of group boxes, the title of windows and dock widgets
//   items     the entries of combo boxes and list widgets, the header items and cells of
//             table widgets, the texts of tabs
// Line edits, plain-text and rich-text edits hold data: only their tool tips are translated.
void TMultiLang::ParseComponent(QObject *Component, const QString &FromLanguage, const QString &ToLanguage)
{
    if (!Component) return;
    // Direct children are enough because the call recurses. Searching all depths at every level
    // would visit nested objects repeatedly.
    const QList<QObject *> children = Component->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
    for (QObject *child : children) {
        // A child of this name is left out along with everything below it.
        if (child->objectName() == QLatin1String("EncodingCombo")) continue;
        // Each child has its own catch, so an object that fails is reported and its siblings are
        // still translated.
        try {
            ParseComponent(child, FromLanguage, ToLanguage);
        } catch (const std::exception &e) {
            MessageDlg(QStringLiteral("ML_SetLang:ParseComponent ") + child->objectName() +
                           QStringLiteral(": Exception ") + ExceptionClassName(e),
                       TMsgDlgType::mtError, mbOK);
        }
    }
    TranslateObject(Component, FromLanguage, ToLanguage);
}

void TMultiLang::TranslateObject(QObject *Object, const QString &FromLanguage, const QString &ToLanguage)
{
    TFormTexts texts(*this, Object, FromLanguage, ToLanguage);

    if (auto *action = qobject_cast<QAction *>(Object)) {
        if (action->isSeparator()) return;
        // An action without a tool tip of its own reports one made from its text. This must be
        // settled before setText changes that text. Setting such a derived tip would fix it in
        // place, and it would no longer follow the text.
        const bool ownToolTip = action->toolTip() != ImplicitActionToolTip(action->text());
        const QString toolTip = action->toolTip();
        if (!action->text().isEmpty()) action->setText(texts.Translate(QStringLiteral("text"), action->text()));
        if (ownToolTip && !toolTip.isEmpty()) action->setToolTip(texts.Translate(QStringLiteral("toolTip"), toolTip));
        return;
    }

    auto *widget = qobject_cast<QWidget *>(Object);
    if (!widget) return;
    if (!widget->toolTip().isEmpty()) widget->setToolTip(texts.Translate(QStringLiteral("toolTip"), widget->toolTip()));
    // Widgets inside a form do not show their window title, apart from dock widgets, so other
    // titles are left alone.
    if ((widget->isWindow() || qobject_cast<QDockWidget *>(widget)) && !widget->windowTitle().isEmpty())
        widget->setWindowTitle(texts.Translate(QStringLiteral("windowTitle"), widget->windowTitle()));

    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
        qobject_cast<QTextEdit *>(widget))
        return;

    // Item changes must not run the form's handlers.
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        const QSignalBlocker blocker(combo);
        // Slots go by position. If the form has inserted or moved entries, the text no longer
        // equals the slot's last result, and it is taken as a new source text.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemText(i, texts.Translate(QStringLiteral("item:%1").arg(i), combo->itemText(i)));
    } else if (auto *list = qobject_cast<QListWidget *>(widget)) {
        const QSignalBlocker blocker(list);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            item->setText(texts.Translate(QStringLiteral("item:%1").arg(i), item->text()));
        }
    } else if (auto *table = qobject_cast<QTableWidget *>(widget)) {
        const QSignalBlocker blocker(table);
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem *item = table->horizontalHeaderItem(c))
                item->setText(texts.Translate(QStringLiteral("hheader:%1").arg(c), item->text()));
        for (int r = 0; r < table->rowCount(); ++r)
            if (QTableWidgetItem *item = table->verticalHeaderItem(r))
                item->setText(texts.Translate(QStringLiteral("vheader:%1").arg(r), item->text()));
        // Cells without an item are skipped, so translating does not fill an empty table with
        // items.
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                if (QTableWidgetItem *item = table->item(r, c))
                    item->setText(texts.Translate(QStringLiteral("cell:%1:%2").arg(r).arg(c), item->text()));
    } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabText(i, texts.Translate(QStringLiteral("tab:%1").arg(i), tabs->tabText(i)));
            if (!tabs->tabToolTip(i).isEmpty())
                tabs->setTabToolTip(i, texts.Translate(QStringLiteral("tabToolTip:%1").arg(i), tabs->tabToolTip(i)));
        }
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->setText(texts.Translate(QStringLiteral("text"), button->text()));
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        // Setting a text, even an empty one, removes a label's picture, so labels without text are
        // left untouched.
        if (!label->text().isEmpty()) label->setText(texts.Translate(QStringLiteral("text"), label->text()));
    } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        group->setTitle(texts.Translate(QStringLiteral("title"), group->title()));
    }
}

// Splits a format into alternating literals and specifiers and builds the template to look up.
// "Size %5.2f of %s" gives the template "Size %A of %B" and the entries "Size ", "%5.2f", " of ",
// "%s" and an empty literal. So k specifiers make 2k + 1 entries, and the translation can move the
// placeholders freely.
std::vector<TArgEntry> TMultiLang::SplitFormat(const QString &Fmt, QString &Template)
{
    std::vector<TArgEntry> entries;
    auto add = [&entries, &Fmt](TArgEntry entry) {
        if (int(entries.size()) >= MaxArgEntries)
            throw ERangeError(QStringLiteral("Format '%1' has more than %2 parts").arg(Fmt).arg(MaxArgEntries));
        entries.push_back(std::move(entry));
    };
    Template.clear();
    QString literal;
    int specCount = 0;
    const qsizetype n = Fmt.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Fmt.at(i);
        if (c != QLatin1Char('%')) {
            literal += c;
            Template += c;
            ++i;
            continue;
        }
        // The literal gets one "%", but the template keeps both, so a real percent sign cannot be
        // taken for a placeholder.
        if (i + 1 < n && Fmt.at(i + 1) == QLatin1Char('%')) {
            literal += c;
            Template += QStringLiteral("%%");
            i += 2;
            continue;
        }
        // Everything up to the next type letter belongs to the specifier, so a literal percent
        // sign must be doubled: in "5% of" the specifier would be "% of".
        qsizetype end = i + 1;
        while (end < n && !IsTypeLetter(Fmt.at(end)))
            ++end;
        if (end >= n) throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Fmt));
        if (specCount >= kMaxFormatSpecifiers)
            throw ERangeError(QStringLiteral("Format '%1' has more than %2 specifiers")
                                  .arg(Fmt, QString::number(kMaxFormatSpecifiers)));
        add({false, QString(), literal});
        add({true, Fmt.mid(i, end - i + 1), QString()});
        Template += QLatin1Char('%') + QChar(QLatin1Char('A').unicode() + specCount);
        ++specCount;
        literal.clear();
        i = end + 1;
    }
    add({false, QString(), literal});
    return entries;
}

// Fills the entries in order, one argument for each specifier. Too few arguments raise an error,
// while surplus ones are ignored.
void TMultiLang::FormatEntries(std::vector<TArgEntry> &Entries, std::initializer_list<TVarRec> Args)
{
    const TVarRec *next = Args.begin();
    for (TArgEntry &entry : Entries) {
        if (!entry.IsSpec) continue;
        if (next == Args.end()) throw ERangeError(QStringLiteral("No argument for '%1'").arg(entry.Specifier));
        entry.Text = Format(entry.Specifier, {*next++});
    }
}

// Puts the values into the template by letter, A for the first specifier and B for the second, so
// a translation may reorder or repeat them: "%B / %A" with the values "x" and "3" gives "3 / x".
QString TMultiLang::JoinFormat(const QString &Template, const std::vector<TArgEntry> &Entries)
{
    QStringList values;
    for (const TArgEntry &entry : Entries)
        if (entry.IsSpec) values.append(entry.Text);
    QString out;
    const qsizetype n = Template.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Template.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = Template.at(i + 1);
        if (next == QLatin1Char('%')) {
            out += c;
            ++i;
        } else if (IsAsciiLetter(next)) {
            const int index = next.unicode() - 'A';
            // A lower-case letter lies 32 above its capital, beyond the 26 possible values, so it
            // fails here as well.
            if (index < 0 || index >= values.size())
                throw ERangeError(QStringLiteral("No value for %%%1 in '%2'").arg(next).arg(Template));
            out += values.at(index);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Arguments are formatted with their own specifiers before the lookup, so the dictionary needs one
// entry per wording and not one per value.
QString TMultiLang::FormatTranslate(const QString &Fmt, std::initializer_list<TVarRec> Args)
{
    if (!m_enabled) return Format(Fmt, Args);
    try {
        QString templ;
        std::vector<TArgEntry> entries = SplitFormat(Fmt, templ);
        FormatEntries(entries, Args);
        // A format of specifiers alone ("%5.2f") holds no words to look up.
        const QString translated =
            TemplateHasWords(templ) ? TranslateBetween(templ, m_baseLanguage, m_currentLanguage) : templ;
        return JoinFormat(translated, entries);
    } catch (const std::exception &e) {
        LogTranslation(QStringLiteral("TMultiLang:FormatTranslate: Exception ") + ExceptionClassName(e));
        // After a failure, such as a bad placeholder in the translation, the untranslated format
        // is used. An exception from this call goes on to the caller.
        return Format(Fmt, Args);
    }
}

// Returns a format for later use instead of a finished text. Since the translation may reorder the
// placeholders, specifiers get explicit argument indexes: "File %s of %d", translated as "%B:
// Datei %A", becomes "%1:d: Datei %0:s".
QString TMultiLang::TranslateFormatString(const QString &Fmt)
{
    if (!m_enabled) return Fmt;
    try {
        QString templ;
        const std::vector<TArgEntry> entries = SplitFormat(Fmt, templ);
        QStringList specifiers;
        for (const TArgEntry &entry : entries) {
            if (!entry.IsSpec) continue;
            // Width arguments and indexes of their own cannot be renumbered.
            if (entry.Specifier.contains(QLatin1Char('*')) || entry.Specifier.contains(QLatin1Char(':'))) return Fmt;
            specifiers.append(entry.Specifier);
        }
        if (!TemplateHasWords(templ)) return Fmt;
        const QString translated = TranslateBetween(templ, m_baseLanguage, m_currentLanguage);
        // Without a translation the format goes back as it came, with no indexes added.
        if (translated == templ) return Fmt;
        QString out;
        const qsizetype n = translated.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = translated.at(i);
            if (c != QLatin1Char('%')) {
                out += c;
                continue;
            }
            if (i + 1 >= n) {
                // A "%" at the very end is doubled too, so that the result remains a valid format.
                out += QStringLiteral("%%");
                continue;
            }
            const QChar next = translated.at(i + 1);
            if (next == QLatin1Char('%')) {
                out += QStringLiteral("%%");
                ++i;
            } else if (IsAsciiLetter(next)) {
                const int index = next.unicode() - 'A';
                if (index < 0 || index >= specifiers.size())
                    throw ERangeError(QStringLiteral("No specifier for %%%1 in '%2'").arg(next).arg(translated));
                // mid(1) drops the specifier's own "%", because the index has to stand between the
                // sign and the rest: "%5.2f" as first argument becomes "%0:5.2f".
                out += QLatin1Char('%') + QString::number(index) + QLatin1Char(':') + specifiers.at(index).mid(1);
                ++i;
            } else {
                // A lone "%" of the translation stays a literal one.
                out += QStringLiteral("%%");
            }
        }
        return out;
    } catch (const std::exception &e) {
        LogTranslation(QStringLiteral("TMultiLang:FormatTranslate: Exception ") + ExceptionClassName(e));
        return Fmt;
    }
}
