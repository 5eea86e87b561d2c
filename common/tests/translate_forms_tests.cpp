/*
 * Tests how a whole form follows the language of the translator. TfmSample holds the controls, and
 * its Texts() and Fixed() read them back as lists to compare with the expected lists for each
 * language. In most tests Open() supplies a translator with German as the language, InitForm()
 * registers and translates the form, and SetLang() then switches every registered form. The tests
 * also cover texts set in code, missing entries, forms that are unregistered or destroyed, and a
 * form registered before there is a dictionary.
 */
#include "common/translate/multi_lang.h"

#include "common/translate/translate.h"
#include "translate_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// A form with one control of every kind the translation knows, all in English.
class TfmSample : public QWidget
{
public:
    TfmSample()
    {
        setObjectName(QStringLiteral("fmSample"));
        setWindowTitle(QStringLiteral("Main window"));
        auto *layout = new QVBoxLayout(this);
        // Each control gets the form or the group box as its parent, so Qt deletes them all with
        // the form.
        btnStart = new QPushButton(QStringLiteral("Start"), this);
        btnStart->setToolTip(QStringLiteral("Show hint"));
        btnExit = new QPushButton(QStringLiteral("Exit"), this);
        lblInfo = new QLabel(QStringLiteral("Label text"), this);
        gbOptions = new QGroupBox(QStringLiteral("Group"), this);
        // A child of the group box and not of the form, so translation has to reach nested
        // controls too.
        cbOptions = new QCheckBox(QStringLiteral("Options"), gbOptions);
        rbCancel = new QRadioButton(QStringLiteral("Cancel"), gbOptions);
        cbItems = new QComboBox(this);
        cbItems->addItems({QStringLiteral("Item one"), QStringLiteral("Item two")});
        EncodingCombo = new QComboBox(this);
        // The item below has the same text as the first one in cbItems, which is translated, yet
        // Fixed() expects it to stay English. This is the one control given an object name, so
        // keep the name when changing the form.
        EncodingCombo->setObjectName(QStringLiteral("EncodingCombo"));
        EncodingCombo->addItem(QStringLiteral("Item one"));
        lbItems = new QListWidget(this);
        // One word and one number in the same list: the first is translated, the second must stay.
        lbItems->addItems({QStringLiteral("Item two"), QStringLiteral("17")});
        sgCells = new QTableWidget(1, 2, this);
        sgCells->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Column")));
        sgCells->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Cell text")));
        sgCells->setItem(0, 1, new QTableWidgetItem(QStringLiteral("42")));
        pcPages = new QTabWidget(this);
        pcPages->addTab(new QWidget, QStringLiteral("Page"));
        pcPages->setTabToolTip(0, QStringLiteral("Show hint"));
        // "Stop" is in the dictionary, as TextsSetInCodeFollowTheSwitch shows. An unchanged text
        // here therefore proves that the content of an edit field is left alone, while its tooltip
        // is translated.
        edName = new QLineEdit(QStringLiteral("Stop"), this);
        edName->setToolTip(QStringLiteral("Show hint"));
        meNotes = new QPlainTextEdit(QStringLiteral("Stop"), this);
        actSave = new QAction(QStringLiteral("Save"), this);
        actSave->setToolTip(QStringLiteral("Save the record"));
        actCancel = new QAction(QStringLiteral("Cancel"), this);
        for (QWidget *w : std::initializer_list<QWidget *>{btnStart, btnExit, lblInfo, gbOptions, cbItems,
                                                           EncodingCombo, lbItems, sgCells, pcPages, edName, meNotes})
            layout->addWidget(w);
    }

    // Every translatable text in a fixed order.
    QStringList Texts() const
    {
        // The order must match kEnglish, kGerman and kFrench entry by entry. A new control needs a
        // line here and an entry at the same place in all three lists.
        return {windowTitle(),
                btnStart->text(),
                btnStart->toolTip(),
                btnExit->text(),
                lblInfo->text(),
                gbOptions->title(),
                cbOptions->text(),
                rbCancel->text(),
                cbItems->itemText(0),
                cbItems->itemText(1),
                lbItems->item(0)->text(),
                sgCells->horizontalHeaderItem(0)->text(),
                sgCells->item(0, 0)->text(),
                pcPages->tabText(0),
                pcPages->tabToolTip(0),
                edName->toolTip(),
                actSave->text(),
                actSave->toolTip(),
                actCancel->text()};
    }
    // Texts that are data or numbers and never change.
    QStringList Fixed() const
    {
        // Same order as kFixed.
        return {EncodingCombo->itemText(0), lbItems->item(1)->text(), sgCells->item(0, 1)->text(), edName->text(),
                meNotes->toPlainText()};
    }

    QPushButton *btnStart;
    QPushButton *btnExit;
    QLabel *lblInfo;
    QGroupBox *gbOptions;
    QCheckBox *cbOptions;
    QRadioButton *rbCancel;
    QComboBox *cbItems;
    QComboBox *EncodingCombo;
    QListWidget *lbItems;
    QTableWidget *sgCells;
    QTabWidget *pcPages;
    QLineEdit *edName;
    QPlainTextEdit *meNotes;
    QAction *actSave;
    QAction *actCancel;
};

const QStringList kEnglish{"Main window", "Start",   "Show hint",       "Exit",     "Label text",
                           "Group",       "Options", "Cancel",          "Item one", "Item two",
                           "Item two",    "Column",  "Cell text",       "Page",     "Show hint",
                           "Show hint",   "Save",    "Save the record", "Cancel"};
// The fourth entry stays "Exit" because the dictionary has no German text for it, so the English
// one is shown.
const QStringList kGerman{
    "Hauptfenster", "Start",     "Hinweis zeigen", "Exit",           "Beschriftung", "Gruppe",
    "Optionen",     "Abbrechen", "Eintrag eins",   "Eintrag zwei",   "Eintrag zwei", "Spalte",
    "Zelltext",     "Seite",     "Hinweis zeigen", "Hinweis zeigen", "Speichern",    "Datensatz speichern",
    "Abbrechen"};
// "Options" and "Page" are the same in French and English, so these two entries cannot show
// whether a switch took place.
const QStringList kFrench{"Fenêtre principale",
                          "Démarrer",
                          "Afficher l'astuce",
                          "Quitter",
                          "Étiquette",
                          "Groupe",
                          "Options",
                          "Annuler",
                          "Élément un",
                          "Élément deux",
                          "Élément deux",
                          "Colonne",
                          "Texte de cellule",
                          "Page",
                          "Afficher l'astuce",
                          "Afficher l'astuce",
                          "Enregistrer",
                          "Enregistrer la fiche",
                          "Annuler"};
const QStringList kFixed{"Item one", "17", "42", "Stop", "Stop"};
} // namespace

TEST_F(TranslatorTest, FormTranslatedAtRegistrationAndOnEverySwitch)
{
    TMultiLang &translator = Open(QStringLiteral("German"));
    TfmSample form;
    int comboChanges = 0;
    // Connected before InitForm() so that the first translation is counted along with the later
    // switches.
    QObject::connect(form.cbItems, &QComboBox::currentTextChanged, [&] { ++comboChanges; });

    InitForm(&form);
    EXPECT_TRUE(translator.IsRegistered(&form));
    EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form.Texts(), kGerman);
    EXPECT_EQ(form.Fixed(), kFixed);

    // From the English originals: "Exit" has no German cell, so its German text is found in
    // no German row.
    translator.SetLang(QStringLiteral("French"));
    EXPECT_EQ(form.Texts(), kFrench);
    // Going back to English must restore the originals exactly, including "Exit", which was shown
    // as "Quitter" just before.
    translator.SetLang(QStringLiteral("English"));
    EXPECT_EQ(form.Texts(), kEnglish);
    translator.SetLang(QStringLiteral("German"));
    EXPECT_EQ(form.Texts(), kGerman);
    EXPECT_EQ(form.Fixed(), kFixed);

    // The current item went from "Item one" to "Eintrag eins" and on through the other languages,
    // but code listening to the box must not take a translation for a choice by the user.
    EXPECT_EQ(comboChanges, 0);
    // The first entry is the header line, as FormMissRecordedOnce shows, so a size of 1 means no
    // miss. The empty German cell of "Exit" does not count as one.
    EXPECT_EQ(translator.MissingList().size(), 1) << translator.MissingList().join(u'|').toStdString();
}

TEST_F(TranslatorTest, TextsSetInCodeFollowTheSwitch)
{
    TMultiLang &translator = Open(QStringLiteral("German"));
    TfmSample form;
    InitForm(&form);
    // Set after registration, in the current language.
    form.lblInfo->setText(TranslateText(QStringLiteral("Stop")));
    translator.SetLang(QStringLiteral("French"));
    // The label was registered with "Label text". The switch must notice that its text has changed
    // since and trace the new German text back to "Stop", or the label would return to
    // "Étiquette".
    EXPECT_EQ(form.lblInfo->text(), QStringLiteral("Arrêter"));
    translator.SetLang(QStringLiteral("English"));
    EXPECT_EQ(form.lblInfo->text(), QStringLiteral("Stop"));
}

TEST_F(TranslatorTest, FormBuiltWithTranslatedTexts)
{
    TMultiLang &translator = Open(QStringLiteral("German"));
    QLabel form;
    form.setText(TranslateText(QStringLiteral("Label text")));
    // The label already shows "Beschriftung" here, so registration meets a German text and not an
    // English original.
    InitForm(&form);
    EXPECT_EQ(form.text(), QStringLiteral("Beschriftung"));
    // Only the header: a text that is already translated must not be recorded as missing.
    EXPECT_EQ(translator.MissingList().size(), 1);
    translator.SetLang(QStringLiteral("English"));
    // Shows that the English original was found from the German text.
    EXPECT_EQ(form.text(), QStringLiteral("Label text"));
}

TEST_F(TranslatorTest, FormMissRecordedOnce)
{
    TMultiLang &translator = Open(QStringLiteral("German"));
    QLabel form(QStringLiteral("Not in the dictionary"));
    InitForm(&form);
    // The unknown text is met again on both switches, but must still give a single entry.
    translator.SetLang(QStringLiteral("French"));
    translator.SetLang(QStringLiteral("German"));
    EXPECT_EQ(form.text(), QStringLiteral("Not in the dictionary"));
    // A header with the languages, then a row for the missing text with its German and French
    // cells left empty, hence the two semicolons.
    EXPECT_EQ(translator.MissingList(),
              (QStringList{QStringLiteral("English;German;French"), QStringLiteral("Not in the dictionary;;")}));
    Close();
    // Read after Close(); the file holds the same lines as the list, each ended by CR LF.
    EXPECT_EQ(ReadBytes(m_failPath), QByteArray("English;German;French\r\nNot in the dictionary;;\r\n"));
}

TEST_F(TranslatorTest, UnregisteredAndDestroyedFormsAreLeftAlone)
{
    TMultiLang &translator = Open(QStringLiteral("German"));
    TfmSample kept;
    InitForm(&kept);
    // Unregistering does not turn the texts back: the form keeps the German it had.
    UnregisterForm(&kept);
    EXPECT_FALSE(translator.IsRegistered(&kept));
    {
        TfmSample gone;
        InitForm(&gone); // destroyed without unregistering
    }
    // Must skip both forms. An entry still kept for the destroyed one would make this call reach
    // into a dead object.
    translator.SetLang(QStringLiteral("French"));
    EXPECT_EQ(kept.Texts(), kGerman);
}

TEST_F(TranslatorTest, FormRegisteredBeforeTheDictionaryOpened)
{
    // Done by hand instead of through Open(), because the form has to be registered while the
    // translator has no dictionary yet.
    m_translator = std::make_unique<TMultiLang>();
    SetTranslator(m_translator.get());
    TfmSample form;
    InitForm(&form);
    // Without a dictionary, registration leaves the texts as they are.
    EXPECT_EQ(form.Texts(), kEnglish);
    // Opening the dictionary must itself translate the forms already registered, as no SetLang()
    // follows.
    m_translator->OpenDictionary(m_ini.get(), QStringLiteral("German"));
    m_translator->SetFailFileName(m_failPath);
    EXPECT_EQ(form.Texts(), kGerman);
}
