/*
 * Shows a fixed help page: the constructor builds the form, fills its text box with the HTML from
 * stepsHtml and wires the close button, which also ends the widget's life.
 */
#include "docks/kd3440LinkHelpWidget.h"

#include "core/tables/ResourcePaths.h"

#include "ui_kd3440LinkHelpWidget.h"

#include <QIcon>

kd3440LinkHelpWidget::kd3440LinkHelpWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::kd3440LinkHelpWidget>())
{
    ui->setupUi(this);
    // Qt deletes the widget when it is closed, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(resourcePath(WindowIconPath)));
    ui->TB_steps->setHtml(stepsHtml());
    connect(ui->PB_close, &QPushButton::clicked, this, &QWidget::close);
}

kd3440LinkHelpWidget::~kd3440LinkHelpWidget() = default;

QString kd3440LinkHelpWidget::stepsHtml()
{
    // The arrows in the menu paths are escaped because setHtml parses this text as markup.
    return tr("<ol>"
              "<li>接通路由器电源，等待其指示灯常亮。</li>"
              "<li>用网线把路由器的网口接到本机的有线网卡（或与本机相连的交换机）。</li>"
              "<li>确认该网卡已启用：在终端运行 <code>ip -brief link</code>，其状态应为 UP；"
              "否则运行 <code>sudo ip link set 网卡名 up</code>。</li>"
              "<li>打开“设置 &gt; 网卡配置”，勾选该网卡并确定，程序立即在该网卡上接收数据。</li>"
              "<li>打开“设置 &gt; 运行环境检测”，确认各项通过；若缺少抓包权限，按其给出的命令授权后重新启动程序。</li>"
              "<li>打开动捕服电源。路由器被发现后，动捕服出现在设备列表中；在“日志”窗口可查看网络日志、丢帧和信号质量。</li>"
              "</ol>"
              "<p>没有硬件时，可用 <code>Kinovara --simulate</code> 启动，程序使用模拟路由器。</p>");
}
