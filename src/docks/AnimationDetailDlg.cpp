/*
 * Fills a form from one take's record, turning raw numbers into text and putting a "no record"
 * text where a value is missing. Texts are set first and the fields and dialog are fitted to them
 * afterwards.
 */
#include "docks/AnimationDetailDlg.h"

#include "ui_AnimationDetailDlg.h"

#include "core/tables/ResourcePaths.h"
#include "widgets/TextRoom.h"

#include <QIcon>
#include <QLineEdit>

AnimationDetailDlg::AnimationDetailDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::AnimationDetailDlg>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    for (QWidget* w : {static_cast<QWidget*>(ui->LE_serialNumber), static_cast<QWidget*>(ui->LE_dataGlove),
                       static_cast<QWidget*>(ui->LBL_identifyColor)})
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    textroom::fitTexts(this);
}

AnimationDetailDlg::~AnimationDetailDlg() = default;

QString AnimationDetailDlg::versionText(uint32_t v)
{
    if (v == 0)
        return QString();
    // Example: 0xE7020305 has the top byte 231, which is above 5 and becomes 0x7E7 = 2023, giving
    // "2023.2.3 SP5"; 0x05010200 gives "5.1.2".
    uint32_t major = v >> 24;
    if (major > 5)
        major |= 0x700;
    QString text = QStringLiteral("%1.%2.%3").arg(major).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF);
    // A low byte with bit 0 clear is left out, so an ending of 4 adds nothing.
    if (v & 1)
        text += QStringLiteral(" SP%1").arg(v & 0xFF);
    return text;
}

QString AnimationDetailDlg::gloveModelName(int index)
{
    // The table holds untranslated source texts; tr() runs at each call, so the name follows the
    // language installed then.
    static const char* const names[] = {QT_TR_NOOP("五指手套"), QT_TR_NOOP("五指触觉手套"), QT_TR_NOOP("无线五指手套"),
                                        QT_TR_NOOP("三指手套")};
    if (index < 0 || index >= 4)
        return tr("未知");
    return tr(names[index]);
}

void AnimationDetailDlg::setAnimationDetail(const AnimationDetail& d)
{
    const QString none = tr("无记录");
    const TakeSuitInfo& s = d.suitInfo;
    ui->LE_fileName->setText(d.name);
    // The number is written in lowercase hexadecimal before the suffix: 0x1a2b shows as "1a2b3E".
    // Zero counts as no suit.
    ui->LE_serialNumber->setText(s.suitNumber != 0 ? QString::number(s.suitNumber, 16) + QStringLiteral("3E") : none);
    // One glove is enough for the model to be shown.
    ui->LE_dataGlove->setText(s.leftGlove != 0 || s.rightGlove != 0 ? gloveModelName(s.gloveModel) : none);
    ui->LBL_identifyColor->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(%1,%2,%3);}")
                                             .arg(s.colorRed)
                                             .arg(s.colorGreen)
                                             .arg(s.colorBlue));
    ui->LE_createKVVersion->setText(s.softwareVersion != 0 ? versionText(s.softwareVersion) : none);
    // A duration below this limit counts as missing and hides the frame count too, even if one is
    // stored.
    const bool timed = d.duration >= 1e-5;
    // Four significant digits: 12.3456 shows as "12.35", and 12345.6 as "1.235e+04".
    ui->LE_duration->setText(timed ? QString::number(d.duration, 'g', 4) : none);
    ui->LE_frames->setText(timed ? QString::number(d.frameCount) : none);
    ui->LE_createKVDesc->setText(!s.softwareTitle.empty() ? QString::fromStdString(s.softwareTitle) : none);
    // The values are shown whole: a recorded take's name is longer than the form's field, and so
    // can be a translated "none" or the recording program's title.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        textroom::fitLineEdit(field);
    // Comes last, because the dialog's size depends on the fields just fitted.
    textroom::fitToLayout(this);
}
