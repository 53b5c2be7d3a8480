/*
 * Builds the About window in its constructor: fixed texts and pictures, then the product text for
 * the current language, then the web link. If the language's file or the web address is absent,
 * the form's own content stays in place. Sizes are fitted last, once the texts are set.
 */
#include "shell/AboutKinovara.h"

#include "ui_AboutKinovara.h"

#include "core/GlobalContext.h"
#include "core/MakerAddresses.h"
#include "core/SoftwareVersion.h"
#include "core/tables/ResourcePaths.h"
#include "widgets/TextRoom.h"

#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QUrl>

AboutKinovara::AboutKinovara(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::AboutKinovara>())
{
    ui->setupUi(this);
    // Closing deletes the object, so it must be created with new, and no pointer to it may be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->LBL_Version->setText(QString::fromStdString(getVersionText()));
    // The licence the program is distributed under (LICENSE, the package's copyright file).
    ui->LBL_releaseDate->setText(QStringLiteral("GNU GPL 3"));
    setWindowTitle(tr("关于 %1").arg(QStringLiteral("Kinovara")));
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->label->setPixmap(QPixmap(resourcePath(QStringLiteral("/Resources/Images/softwareName.png"))));

    const GlobalContext* context = GlobalContext::existingInstance();
    const QString readme = readmeFileForLanguage(context ? context->getLanguage() : 0);
    if (!readme.isEmpty()) {
        QFile file(resourcePath(readme));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            // The whole file is the lookup key: a translator that holds this exact text replaces
            // it, otherwise the text is shown as read.
            setReadmeText(QCoreApplication::translate("AboutKinovara", text.constData()));
        }
    }

    ui->LBL_website->setOpenExternalLinks(true);
    const QString address = MakerAddresses::webSite();
    const QUrl site = QUrl::fromUserInput(address);
    // The address and the host go into rich text, so both are escaped; a quote or ampersand could
    // otherwise be read as markup.
    if (!address.isEmpty() && site.isValid() && !site.host().isEmpty())
        ui->LBL_website->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                     .arg(QString::fromUtf8(site.toEncoded()).toHtmlEscaped(),
                                          site.host().toHtmlEscaped()));
    connect(ui->about_closeBtn, &QPushButton::clicked, this, &AboutKinovara::onClose);
    textroom::fitTexts(this);
}

AboutKinovara::~AboutKinovara() = default;

QString AboutKinovara::readmeFileForLanguage(int language)
{
    switch (language) {
    case 0: return ReadmeChPath;
    case 1: return ReadmeEnPath;
    case 2: return ReadmeJaPath;
    default: return {};
    }
}

void AboutKinovara::setReadmeText(const QString& text) { ui->showTextEdit->setText(text); }

void AboutKinovara::onClose() { close(); }
