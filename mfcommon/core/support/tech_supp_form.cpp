/*
 * Builds a support dialog that holds two alternative contents and shows one of them. The
 * constructor creates and lays out the widgets of both, with the partner's picture and the
 * manufacturer line hidden, and then calls FormCreate, which swaps the contents when a configured
 * picture loads. Mouse and other events of the mail and web labels pass through eventFilter, which
 * offers them to LinkLabelEvent before the default handling.
 */
#include "mfcommon/core/support/tech_supp_form.h"

#include "common/config/general_data.h"
#include "common/controls/named.h"
#include "common/controls/ostrel_logo.h"
#include "common/dialogs/link_label_events.h"
#include "common/images/graph_ops.h"
#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"

#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The maker's contact block, kept in one place.
const char *const kMakerName = "Ostrel";
const char *const kMakerAddress = "Street and number\nPostcode and town\nCountry";
const char *const kMakerPhone = "Phone: +00 000 000000";
const char *const kSupportMail = "support@ostrel.example";
const char *const kSupportWeb = "www.ostrel.example";
constexpr int kLogoWidth = 96;

} // namespace

TfmTechSuppOstrel::TfmTechSuppOstrel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTechSuppOstrel"));
    setWindowTitle(QStringLiteral("Technical Support"));

    gbTechSupp =
        Named(new QGroupBox(QStringLiteral(" If you need technical support for this software please contact: "), this),
              "gbTechSupp");
    // The logo and the five contact labels are children of the group box, not of the dialog, so
    // hiding the box in FormCreate hides them with it.
    imLogo = Named(new TOstrelLogo(gbTechSupp), "imLogo");
    imLogo->setFixedWidth(kLogoWidth);
    lbName = Named(new QLabel(QString::fromLatin1(kMakerName), gbTechSupp), "lbName");
    lbAddress = Named(new QLabel(QString::fromLatin1(kMakerAddress), gbTechSupp), "lbAddress");
    lbPhone = Named(new QLabel(QString::fromLatin1(kMakerPhone), gbTechSupp), "lbPhone");
    lbMail = Named(new QLabel(QString::fromLatin1(kSupportMail), gbTechSupp), "lbMail");
    lbWWW = Named(new QLabel(QString::fromLatin1(kSupportWeb), gbTechSupp), "lbWWW");
    imOEMSupp = Named(new TImage(this), "imOEMSupp");
    imOEMSupp->SetProportional(true);
    imOEMSupp->SetCenter(true);
    imOEMSupp->setMinimumSize(320, 200);
    // Hidden by default, so each early return in FormCreate leaves a complete dialog with the
    // contact block.
    imOEMSupp->hide();
    lbManufactured = Named(new QLabel(QStringLiteral("Manufactured by Ostrel, Germany"), this), "lbManufactured");
    lbManufactured->hide();
    btnClose = Named(new QPushButton(QStringLiteral("Close"), this), "btnClose");

    QPalette linkPalette = lbMail->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    auto *texts = new QVBoxLayout;
    for (QLabel *label : {lbName, lbAddress, lbPhone, lbMail, lbWWW})
        texts->addWidget(label);
    // Only the two link labels get the filter; without it their events would never reach
    // eventFilter, as a plain QLabel keeps them to itself.
    for (QLabel *label : {lbMail, lbWWW}) {
        label->setPalette(linkPalette);
        label->installEventFilter(this);
    }
    auto *block = new QHBoxLayout(gbTechSupp);
    block->addWidget(imLogo, 0, Qt::AlignTop);
    block->addLayout(texts);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbTechSupp);
    layout->addWidget(imOEMSupp);
    layout->addWidget(lbManufactured);
    layout->addWidget(btnClose, 0, Qt::AlignRight);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Must stay last: FormCreate shows and hides widgets that have to exist by then.
    FormCreate();
}

TfmTechSuppOstrel::~TfmTechSuppOstrel()
{
    // Runs before the base class destructor deletes the child widgets, so the form is still whole
    // when it is unregistered.
    FormDestroy();
}

void TfmTechSuppOstrel::FormCreate()
{
    InitForm(this);
    TExtInifile *ini = GeneralData().SysIni;
    // Without a system configuration the path stays empty, which the next check treats like an
    // entry that names no picture.
    const QString picture =
        ini ? ini->ReadOrAddString(QStringLiteral("OEM"), QStringLiteral("TechSupport"), QString()) : QString();
    // A path to a directory is refused as well as a missing file.
    if (picture.isEmpty() || !QFileInfo(picture).isFile()) return;
    // A picture that does not load leaves the maker's block in place.
    if (!LoadPictureToImage(*imOEMSupp, picture)) return;
    // The swap comes only after the picture has loaded, so the dialog never ends up with neither
    // content.
    imOEMSupp->show();
    gbTechSupp->hide();
    lbManufactured->show();
}

void TfmTechSuppOstrel::FormDestroy()
{
    UnregisterForm(this);
}

bool TfmTechSuppOstrel::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    // Returning true ends the handling of the event here; an event that LinkLabelEvent does not
    // take goes on to the base class.
    if (label && (label == lbMail || label == lbWWW) && LinkLabelEvent(this, label, event)) return true;
    return QDialog::eventFilter(watched, event);
}

void TfmTechSuppOstrel::lbMailMouseEnter(QLabel *Sender)
{
    ShowLinkLabelHover(Sender, true);
}

void TfmTechSuppOstrel::lbMailMouseLeave(QLabel *Sender)
{
    ShowLinkLabelHover(Sender, false);
}

void TfmTechSuppOstrel::lbWWWClick(QLabel *Sender)
{
    OpenLinkLabel(this, Sender);
}
