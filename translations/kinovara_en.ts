<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutKinovara</name>
    <message>
        <source>关于Kinovara®</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>background-color:rgb(245,245,245);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:rgb(0,0,0);
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件名称：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:rgb(0,0,0);

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daktilune&lt;sup&gt;®&lt;/sup&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件版本号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NULL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发布日期：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>兼容动捕系统：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VORANTE ZENTRA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>支持操作系统：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windows7/Windows8/Windows10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>官方网站：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:rgb(245,245,245);
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright (C) Daktilune. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>border:0px;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QTextEdit{
background-color:rgb(245,245,245);
color:rgb(0,0,0);
border:1px solid rgb(112,112,112);
border-radius:0px;
}
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QPushButton{
	font-family:Microsoft YaHei UI;
	font-size:13px;
	background-color:rgb(225,225,225);
	border:1px solid rgb(0,120,215);
	color:rgb(0,0,0);
	width:80px;
	height:23px;
    border-radius:1px;
}
QPushButton:hover{
	background-color:rgb(225,255,255);
	border:1px solid rgb(99,169,225);	
}
QPushButton:pressed{
	background-color:rgb(204,228,247);
	border:1px solid rgb(99,169,225);	
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确  定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActorItem</name>
    <message>
        <source>未校准</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActorListDock</name>
    <message>
        <source>设备列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭电源</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>线性加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关机</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>滴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>弯曲值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>气压</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActorOperationsDock</name>
    <message>
        <source>姿态校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>列表排列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网格排列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未选择</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddGloveToListItem</name>
    <message>
        <source>IMG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>__SN__</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>__IP__</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>__PORT__</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>型号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>__MODEL__</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QPushButton{font-size:13px;background:rgb(225,255,255);border:2px solid rgb(0,120,215);color:black;width:80px;height:23px;} QPushButton:hover{background:rgb(229,241,251);border:1px solid rgb(99,169,225);}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>绑定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnimationDetailDlg</name>
    <message>
        <source>文件属性</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号（S/N）：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据手套：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>识别色：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时长（秒）：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总帧数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>描述：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无记录</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnimationManagerDock</name>
    <message>
        <source>数据文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加至播放列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从播放列表中删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重命名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>属性</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名称</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时长(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加至播放队列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>从播放队列移除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出时间轴范围内的数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查看文件信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打包文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查看原始数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制中断，已恢复至最后一个完整帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在导出，请等待导出完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>播放列表中最多含有5个文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择要打开的文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制文件失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有该文件的原始数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请先将该文件加入播放列表再导出</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AnimationRename</name>
    <message>
        <source>重命名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新名字：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确  定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名不能为空</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CalibrationNoticeDialog</name>
    <message>
        <source>传感器磁场校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空磁场</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准视频</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器水平放置，俯视图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>步骤一：节点水平放置，同一方向旋转4圈以上。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器竖直放置，俯视图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>步骤二：节点竖直放置，面向节点正面，同一方向旋转4圈以上。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>步骤三：节点竖直放置，面向节点侧面，同一方向旋转4圈以上。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>为了保证节点校准的准确性，请保证节点远离磁场干扰。点击开始校准按钮，开始所有节点的初始校准。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>节点校准完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>节点未校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>节点受到强磁干扰</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上一页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下一页</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>完成</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CameraCaptureDock</name>
    <message>
        <source>相机录制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新位置播放：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全部加载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前帧号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>归零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>起始位置：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除标定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CameraForOpenCV</name>
    <message>
        <source>视频路径无效!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>摄像设备被占用！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>摄像模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备中断!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入视频文件!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频文件保存失败!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出连接！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CheckUpdateVersion</name>
    <message>
        <source>检查更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.0 M/S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测试版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>一键升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正式版</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>测试版</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请更新到最新版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前已是最新版本。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络连接失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载成功！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载失败，请尝试重新下载！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigureDialog</name>
    <message>
        <source>选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>插  件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据转发</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>转发规则</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令接收</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SteamVR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>姿态校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据导出(CSV)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>菜单</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>动作</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按键修改当前命令的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>指定快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按键即可修改当前命令的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清 除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清除当前命令的快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复所有命令的默认快捷键</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UDP转发</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设定数据转发地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目的地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5001</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目的端口（0~65535）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送帧率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>转发列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>端 口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角色通用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每个动作校准等待时长(s):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unity 3D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unreal Engine 4 / 5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模板：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上臂角度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MotionBuilder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDK数据自定义</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据流</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>二进制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>字符串</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>人体骨骼</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双手的32段骨骼模型。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>位移</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼坐标</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;骨骼坐标：每一段人体骨骼起始点的空间位置坐标（xyz），单位为：米。 &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>旋转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;四元数：顺序为X Y Z W。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;欧拉角：单位为角度（Degree）。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼旋转系</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本地坐标系</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;本地坐标系：当前骨骼相对于父骨骼的旋转角度。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全局坐标系</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;全局坐标系：当前骨骼相对于世界坐标系的旋转角度。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>线性加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>直接来自于传感器的数据。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>欧拉角旋转顺序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XYZ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XZY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YXZ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YZX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZXY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZYX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>指令协议接收端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>定位协议接收端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本地IP地址列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SteamVR设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steam已安装：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SteamVR已安装：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SteamVR自启动命令：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>steam://rungameid/250820</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV文件导出内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor旋转角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor原始四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor原始欧拉角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor原始加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor原始线性加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor原始角速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sensor原始磁力值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼旋转角度（全局坐标系）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>53段骨骼旋转四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>53段骨骼旋转欧拉角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关节旋转角度（局部坐标系）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>52段关节旋转四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>52段关节旋转欧拉角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关节向量角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件扩展名：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.csv</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>欧拉角旋转顺序：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据文件保存路径：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浏 览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时套装命名规则</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actor1, Actor2...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;配置更改后需要重启软件生效&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actor SN-1403003E, Actor SN-1403013E...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actor1 SN-1403003E, Actor2 SN-1403013E...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动检查更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件关联(.RAW)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应 用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确 定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取 消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已存的转发地址无法识别，应用时将被舍弃：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>快捷键 %1 同时分配给了“%2”和“%3”，请修改其中之一。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>转发地址 %1:%2 无效：端口须为 1~65535 的整数。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>每个动作校准等待时长须为 1~99 秒。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1须为 1~65535 的整数（当前为“%2”）。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已勾选自动启动，SteamVR自启动命令不能为空。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据文件保存路径“%1”无法创建或写入，仍使用原路径。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原设置文件含有无法保留的内容，已备份为 %1。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置未能保存（%1）；本次运行仍使用新设置。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>指令协议接收端口 %1 无法绑定，仍在端口 %2 接收。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>定位协议接收端口 %1 无法绑定，仍在端口 %2 接收。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该快捷键已经存在！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址或端口为空！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP地址“%1”不正确！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>端口须为 1~65535 的整数！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1:%2 已在转发列表中！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择文件夹：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DlgWait</name>
    <message>
        <source>加载中，请稍后...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExportFileDialog</name>
    <message>
        <source>导出文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同名文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动重命名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>询问</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>例如：文件名为actor.bvh，则输出文件名为actor_biped.bvh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自动添加biped后缀</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>名称：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.bvh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>目录：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>23.976 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NTSC Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NTSC Drop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>48 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>59.94 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>72 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>96 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>120 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>类型：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>起始帧：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束帧：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总帧数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>例如：已存在文件Actor.bvh，则自动重命名为Actor_1.bvh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>覆盖同名文件？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>该文件未加载，请先将其加入播放列表再导出</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FaceTrackDock</name>
    <message>
        <source>RealSense3D</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FaceTrackManager</name>
    <message>
        <source>面部追踪在本系统中不可用。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FrameAmendControl</name>
    <message>
        <source>触地</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不触地</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KD3410SensorConfig</name>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁力计</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁干扰</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上传频率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上传频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送数据类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组合参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>组合速率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下发配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：传感器编号无效。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：未连接。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：读取成功。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：读取失败。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：请选择上传频率。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态：配置失败。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器将自动关机，请手动开启传感器。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已写入，未确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>：
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KD3410SensorMultiConfig</name>
    <message>
        <source>硬件配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read all sensors config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write all sensors config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭磁</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开启磁</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认配置（60hz）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set all sensors to default config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认配置（100hz）</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KD3430ConfigDlg</name>
    <message>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>基本设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>身体部位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>胯部/Hips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>后背/Pelvis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>头部/Head</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左肩/Left Shoulder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左上臂/Left Upper Arm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左小臂/Left Arm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左手/Left Hand</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右肩/Right Shoulder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右上臂/Right Upper Arm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右小臂/Right Arm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右手/Right Hand</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左大腿/Left Upper Leg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左小腿/Left Lower Leg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左脚/Left Foot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右大腿/Right Upper Leg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右小腿/Right Lower Leg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>右脚/Right Foot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>信道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送数据类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>高级设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>协议</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UDP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.4GHz私有协议</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帧率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SSID:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>密码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WPA-PSK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WPA-PSK2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>192</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>168</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>端口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5001</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取参数成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>获取参数失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择序列号、身体部位、信道和帧率</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置失败</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KinematicsDock</name>
    <message>
        <source>运动学</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未选择</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MagCaliGLWidget</name>
    <message>
        <source>校准节点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下发拟合数据</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainView</name>
    <message>
        <source>MainView</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>border:0px;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 实时模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网格</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>背景</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>旋转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>平移</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放缩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>场景跟随</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>background-color:rgb(0,122,204);
border-radius:2px;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>交</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>主视图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>四窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全屏幕</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全屏显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>地平面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回放模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.10m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.1m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.20m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.2m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.25m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.50m</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.5m</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MotionSimple</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网卡配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行环境检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络设备连接向导</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误：Kinovara运行目录中包含中文，请重新安装软件到英文目录。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发现系统默认（.RAW）文件打开方式不是本程序，是否设为默认？</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MotionSimpleClass</name>
    <message>
        <source>VORANTE Kinovara 1.3.0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>动作(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>捕捉模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>窗口(&amp;W)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助文档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视频教程</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开一个文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt+O</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出(&amp;N)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出时间轴范围内的数据(&amp;W)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出时间轴范围内的数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器磁场校准(&amp;C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器磁场校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据手套配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始录制(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制动画</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束录制(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结束录制(E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重心(&amp;G)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact Point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>[Test]PositionPoint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PositionDisplay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FreeBones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tracker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SensorRaw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网卡配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行环境检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网络设备连接向导</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选项(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>身体+手指</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手指</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>中文</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日本語</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认布局(&amp;R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>默认布局(R)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备列表(&amp;N)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导航栏(M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>人物栏(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>人物栏(M)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间轴(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间轴(T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>绘图区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RealSense3D(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RealSense3D(F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>相机录制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制文件管理</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运动学</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接触点编辑</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>离线手册(&amp;G)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>优酷自频道</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YouTube</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件升级(&amp;U)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alt+U</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于软件(&amp;A)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DlgDebug</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运动轨迹(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存修改帧数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新说明</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>离线教程</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>官方地址</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>官方博客</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>离线手册</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线手册</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>欢迎使用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据手套</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MovieForOpenCV</name>
    <message>
        <source>视频文件不存在！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加载视频文件...!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开视频文件失败!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回放模式/640x480/30fps</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NetCardConfigDlg</name>
    <message>
        <source>网卡配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>有线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网卡</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>描述</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IPv4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>本次运行不使用网卡（模拟路由器或抓包文件），以下数据源只读。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未打开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>网卡配置文件 %1 无法读取（%2），当前未绑定任何网卡。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>勾选用于接收动捕数据的网卡，确定后立即生效。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法列出网卡：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缺失</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已启用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未启用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OffsetSettingControl</name>
    <message>
        <source>OffsetSettingControl</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.00</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PackageFileDlg</name>
    <message>
        <source>打包文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存路径：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浏览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>包含文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AVI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打包</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打包失败：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlatformUtils</name>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>错误：Kinovara运行目录中包含中文，请重新安装软件到英文目录。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlotAreaMgr</name>
    <message>
        <source>重置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlotShowerDock</name>
    <message>
        <source>制图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>布局：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1x1 单窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1x2 水平排列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2x1 竖直排列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2x2 网格排列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4x1 竖直排列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>旋转顺序：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>游标吸附</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前时间：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>操作成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不合法的骨骼长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>年</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>月</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回放模式/640x480/30fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录像模式/640x480/30fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回放模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>运行环境检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法将 %1 重命名为 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名不能为空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件名不合法</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>当前文件夹下已存在同名文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法删除文件：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法删除关联文件：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>源文件与目标文件相同：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法复制文件：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有要打包的文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法创建压缩包：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打包时文件被修改：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法完成压缩包：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法写入 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择一个配置文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼长度数据另存为：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>不存在动画模型</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RouterParaPage</name>
    <message>
        <source>请选择信道和MAC地址。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SameFileCopyToTipsDlg</name>
    <message>
        <source>文件选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>同名文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>操作选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>覆盖（如果存在TRE/.avi/.csv等关联文件，将一并覆盖。）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重命名（使用新的名称）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>新文件名称：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.RAW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StandInCalibrationPanel</name>
    <message>
        <source>未选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回到原点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>此版本尚未提供校准面板，无法校准。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StandPosWidget</name>
    <message>
        <source>StandPosWidget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>标准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手臂</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手指</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始 步态校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B_HandStatnard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>属性</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>追踪器配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>方向角设置：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.0°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tracker序列号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LHR-XXXXXXXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重新绑定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vive监视器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>锁定胯部位置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>回到原点</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>捕捉模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参考地平面</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参考人体胯部</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>参考HTC Tracker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>身体侧倾角度值设定（0°~ 10°）：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无线频道：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据手套</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>伸展指间角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0°</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>握拳指间角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>双手保持相同设定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>拇指角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准状态：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>°</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusBarWidget</name>
    <message>
        <source>StatusBarWidget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>就绪</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Data Glove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Data Glove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Router Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unpaired Sensor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vive Tracker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>|当前解算速率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>|帧计算:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>毫秒|总帧数:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>|超时帧数:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>|3D刷新频率：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TimeLineDock</name>
    <message>
        <source>时间轴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>录制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>s     </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正常播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按帧拖动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按帧播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>按帧拖动播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>至文件开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>|&lt;&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上一帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>|&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>反向播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正向播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下一帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;|</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>至文件结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;&gt;|</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>循环播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>23.976 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NTSC Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NTSC Drop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>48 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>59.94 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>72 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>96 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>120 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200 fps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.1X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.2X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.25X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.33X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0.5X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>动作比对</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义播放速度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自定义帧速率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>没有可录制的演员：请先校准要录制的演员。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>USBManager</name>
    <message>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>usb环境不正确,请确认!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateNodeDialog</name>
    <message>
        <source>固件升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>传感器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>暂无更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浏览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>17</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>身体部位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新状态</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>路由器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>路由器A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SSID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MRTKDPU-293r4686003e</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PWD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RemoteIP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>192</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>168</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>03</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3E</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>写入配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件版本:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>路由器B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在线更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>离线更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未上线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始更新（版本：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件校验失败，请重新更新！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请将所有传感器充电至50%以上，<byte value="xd"/>
然后再次尝试更新。<byte value="xd"/>
电量不足传感器：<byte value="xd"/>
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>（1）固件更新过程大约需要20分钟。<byte value="xd"/>
（2）固件更新过程中请勿关闭传感器。<byte value="xd"/>
（3）传感器在更新完成后会自动关机。<byte value="xd"/>
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件更新完成。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件更新失败的传感器：<byte value="xd"/>
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭窗口会取消更新，确认取消？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件文件无效：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ViveMonitorWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>序列号</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>位置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>actorColorSelectDialog</name>
    <message>
        <source>选择与套装绑定的识别颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>addglovetolist</name>
    <message>
        <source>绑定数据手套</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未发现可用设备</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>algMonitorDialog</name>
    <message>
        <source>algMonitorDialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>customFrame</name>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>deviceTreeModel</name>
    <message>
        <source>设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>磁场强度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电量</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>固件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>充电中</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>deviceinfowidget</name>
    <message>
        <source>无设备信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>exportData</name>
    <message>
        <source>An export is already running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no replayed take to export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no writer for the export type &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No export file name was given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export folder &quot;%1&quot; does not exist or cannot be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export file &quot;%1&quot; exists and cannot be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export range or frame rate is not a number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export range ends before it starts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export frame rate must be above 0.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The skeleton of the take is incomplete; nothing was exported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no writer for this export type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The export failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>k2glovedock</name>
    <message>
        <source>日志</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>丢帧检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>信号质量</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kd3440LinkHelpWidget</name>
    <message>
        <source>网络设备连接向导</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接网络路由器与动捕服</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;ol&gt;&lt;li&gt;接通路由器电源，等待其指示灯常亮。&lt;/li&gt;&lt;li&gt;用网线把路由器的网口接到本机的有线网卡（或与本机相连的交换机）。&lt;/li&gt;&lt;li&gt;确认该网卡已启用：在终端运行 &lt;code&gt;ip -brief link&lt;/code&gt;，其状态应为 UP；否则运行 &lt;code&gt;sudo ip link set 网卡名 up&lt;/code&gt;。&lt;/li&gt;&lt;li&gt;打开“设置 &amp;gt; 网卡配置”，勾选该网卡并确定，程序立即在该网卡上接收数据。&lt;/li&gt;&lt;li&gt;打开“设置 &amp;gt; 运行环境检测”，确认各项通过；若缺少抓包权限，按其给出的命令授权后重新启动程序。&lt;/li&gt;&lt;li&gt;打开动捕服电源。路由器被发现后，动捕服出现在演员列表中；在“日志”窗口可查看网络日志、丢帧和信号质量。&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;没有硬件时，可用 &lt;code&gt;Kinovara --simulate&lt;/code&gt; 启动，程序使用模拟路由器。&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kinematicsTreeView</name>
    <message>
        <source>kinematicsTreeView</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>录制文件夹无效，请更换！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>miniavata</name>
    <message>
        <source>展开所有</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>折叠所有</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>改变颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>repairNetDriver</name>
    <message>
        <source>运行环境检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重新检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>结果</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>检测项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原因</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>修复命令</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>通过</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未通过</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时采集所需的运行环境全部就绪。Linux 下无需安装驱动或设置防火墙。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>以下检测项未通过：请在终端运行对应的修复命令（本程序不会自行执行），然后重新检测。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>selectTrackerSNDialog</name>
    <message>
        <source>选择与套装绑定的追踪器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>头戴式显示器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>定位基站</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手柄</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>追踪器</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>刷新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>sensorCaliStatus</name>
    <message>
        <source>sensorCaliStatus</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>setBackgroundColor</name>
    <message>
        <source>背景设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>background-color:rgb(245,245,245);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color:rgb(0,0,0);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>背景颜色：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>地板颜色：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>G:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QPushButton{
	font-family:Microsoft YaHei UI;
	font-size:13px;
	background-color:rgb(225,225,225);
	border:1px solid rgb(0,120,215);
	color:rgb(0,0,0);
	width:80px;
	height:23px;
    border-radius:1px;
}
QPushButton:hover{
	background-color:rgb(225,255,255);
	border:1px solid rgb(99,169,225);	
}
QPushButton:pressed{
	background-color:rgb(204,228,247);
	border:1px solid rgb(99,169,225);	
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选择</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复默认值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关闭</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颜色已应用，但无法写入文件 %1。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>setBoneWidget</name>
    <message>
        <source>setBoneWidget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{
border:0px solid rgb(63,63,70);
}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>加 载</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>另存为</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>应 用</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模 板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>设置如下参数（单位：cm）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>background-color:rgb(245,245,245);
border-radius:1px;
height:24px;
color:rgb(0,0,0);</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QTableWidget::item                
{      
	background-color:rgb(255,255,255);
    font-size:12px;               
    font-family:&quot;Microsoft YaHei&quot;; 
    color:rgb(0,0,0);                
}

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>头部长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>颈部长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>身      长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>胯      宽</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>大腿长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>小腿长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>脚踝高度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>脚      长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>肩      宽</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上臂长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>前臂长度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手      长</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：195cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：190cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：185cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：180cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：175cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：170cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：165cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>男：160cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：185cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：180cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：175cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：170cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：165cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：160cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：155cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>女：150cm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>*.mcc</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>setSkeletonDialog</name>
    <message>
        <source>setSkeletonDialog</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>settingspages</name>
    <message>
        <source>时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>四元数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼旋转角(Global)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼四元数(Global)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>骨骼欧拉角(Global)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关节向量角</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关节旋转角(Local)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关节四元数(Local)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关节欧拉角(Local)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>属性</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>systeminfodialog</name>
    <message>
        <source>系统信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在获取中...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>w9SuitMagCali</name>
    <message>
        <source>当前演员：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>校准</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
