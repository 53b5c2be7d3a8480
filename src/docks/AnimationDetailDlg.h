#pragma once
// The read-only "file properties" dialog of a take: its name, the suit that recorded it and the
// recording (software version and title, duration, frames). GUI thread only.

#include "takes/TakeRecords.h"

#include <QDialog>

#include <memory>

namespace Ui {
class AnimationDetailDlg;
}

class AnimationDetailDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AnimationDetailDlg(QWidget* parent = nullptr);
    ~AnimationDetailDlg() override;

    void setAnimationDetail(const AnimationDetail& detail);
    Ui::AnimationDetailDlg* form() const { return ui.get(); }

    /// "M.m.p", with " SP<n>" when bit 0 is set; a major number above 5 is a year stored in one
    /// byte (M | 0x700). Empty for version 0.
    static QString versionText(uint32_t version);
    /// The glove model's name; "未知" outside the table.
    static QString gloveModelName(int index);

private:
    std::unique_ptr<Ui::AnimationDetailDlg> ui;
};
