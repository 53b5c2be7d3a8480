<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutKinovara</name>
    <message>
        <source>关于Kinovara®</source>
        <translation>About Kinovara®</translation>
    </message>
    <message>
        <source>background-color:rgb(245,245,245);</source>
        <translation>background-color:rgb(245,245,245);</translation>
    </message>
    <message>
        <source>color:rgb(0,0,0);
</source>
        <translation>color:rgb(0,0,0);
</translation>
    </message>
    <message>
        <source>软件名称：</source>
        <translation>Software:</translation>
    </message>
    <message>
        <source>color:rgb(0,0,0);

</source>
        <translation>color:rgb(0,0,0);

</translation>
    </message>
    <message>
        <source>软件版本号：</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>NULL</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>兼容动捕系统：</source>
        <translation>Compatible motion capture systems:</translation>
    </message>
    <message>
        <source>VORANTE ZENTRA</source>
        <translation>VORANTE ZENTRA</translation>
    </message>
    <message>
        <source>支持操作系统：</source>
        <translation>Supported operating systems:</translation>
    </message>
    <message>
        <source>官方网站：</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>border:0px;</source>
        <translation>border:0px;</translation>
    </message>
    <message>
        <source>QTextEdit{
background-color:rgb(245,245,245);
color:rgb(0,0,0);
border:1px solid rgb(112,112,112);
border-radius:0px;
}
</source>
        <translation>QTextEdit{
background-color:rgb(245,245,245);
color:rgb(0,0,0);
border:1px solid rgb(112,112,112);
border-radius:0px;
}
</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关于 %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>Linux</source>
        <translation>Linux</translation>
    </message>
    <message>
        <source>许可证：</source>
        <translation>Licence:</translation>
    </message>
    <message>
        <source>QPushButton{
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
        <translation>QPushButton{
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
}</translation>
    </message>
</context>
<context>
    <name>ActorItem</name>
    <message>
        <source>未校准</source>
        <translation>Not calibrated</translation>
    </message>
</context>
<context>
    <name>ActorListDock</name>
    <message>
        <source>设备列表</source>
        <translation>Device List</translation>
    </message>
    <message>
        <source>关闭电源</source>
        <translation>Power Off</translation>
    </message>
    <message>
        <source>传感器</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>线性加速度</source>
        <translation>Linear Acceleration</translation>
    </message>
    <message>
        <source>角速度</source>
        <translation>Angular Velocity</translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation>Magnetic Field</translation>
    </message>
    <message>
        <source>四元数</source>
        <translation>Quaternion</translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation>Euler Angles</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Power Off</translation>
    </message>
    <message>
        <source>滴</source>
        <translation>Beep</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>弯曲值</source>
        <translation>Bend</translation>
    </message>
    <message>
        <source>气压</source>
        <translation>Air Pressure</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>未连接设备 SN-%1</source>
        <translation>Unconnected device SN-%1</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>接口信息：</source>
        <translation>Interface:</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>接收器：</source>
        <translation>Receiver:</translation>
    </message>
    <message>
        <source>%1号</source>
        <translation>No. %1</translation>
    </message>
    <message>
        <source>接收器IP地址：</source>
        <translation>Receiver IP address:</translation>
    </message>
    <message>
        <source>接收器发送端口：</source>
        <translation>Receiver send port:</translation>
    </message>
    <message>
        <source>信道：</source>
        <translation>Channel:</translation>
    </message>
    <message>
        <source>MAC地址：</source>
        <translation>MAC address:</translation>
    </message>
    <message>
        <source>接收器版本：</source>
        <translation>Receiver version:</translation>
    </message>
    <message>
        <source>显示</source>
        <comment>joined to the word after it</comment>
        <translation>Show </translation>
    </message>
    <message>
        <source>选择</source>
        <comment>joined to the word after it</comment>
        <translation>Select </translation>
    </message>
    <message>
        <source>关闭“%1”的全部传感器？</source>
        <translation>Power off all sensors of &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>关闭“%1”的传感器 %2？</source>
        <translation>Power off sensor %2 of &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>名称不能为空。</source>
        <translation>The name cannot be empty.</translation>
    </message>
    <message>
        <source>名称最多 %1 个字符。</source>
        <translation>The name can have at most %1 characters.</translation>
    </message>
    <message>
        <source>名称不能以空格开头或结尾。</source>
        <translation>The name cannot begin or end with a space.</translation>
    </message>
    <message>
        <source>名称不能包含 / \ : * ? &quot; &lt; &gt; | 或控制字符。</source>
        <translation>The name cannot contain / \ : * ? &quot; &lt; &gt; | or control characters.</translation>
    </message>
    <message>
        <source>另一个演员已叫“%1”。</source>
        <translation>Another actor is already called &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>设备列表中没有这套设备。</source>
        <translation>This suit is not in the Device List.</translation>
    </message>
    <message>
        <source>重命名演员</source>
        <translation>Rename Actor</translation>
    </message>
    <message>
        <source>演员名称（用于录制文件名、数据流和导出）：</source>
        <translation>Actor name (used in take file names, streams and exports):</translation>
    </message>
    <message>
        <source>重命名…</source>
        <translation>Rename…</translation>
    </message>
</context>
<context>
    <name>ActorOperationsDock</name>
    <message>
        <source>姿态校准</source>
        <translation>Pose Calibration</translation>
    </message>
    <message>
        <source>列表排列</source>
        <translation>List View</translation>
    </message>
    <message>
        <source>网格排列</source>
        <translation>Grid View</translation>
    </message>
    <message>
        <source>全部校准</source>
        <translation>Calibrate All</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>未选择</source>
        <translation>None selected</translation>
    </message>
</context>
<context>
    <name>AddGloveToListItem</name>
    <message>
        <source>IMG</source>
        <translation>IMG</translation>
    </message>
    <message>
        <source>序列号：</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>__SN__</source>
        <translation>__SN__</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>__IP__</source>
        <translation>__IP__</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>__PORT__</source>
        <translation>__PORT__</translation>
    </message>
    <message>
        <source>型号：</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>__MODEL__</source>
        <translation>__MODEL__</translation>
    </message>
    <message>
        <source>QPushButton{font-size:13px;background:rgb(225,255,255);border:2px solid rgb(0,120,215);color:black;width:80px;height:23px;} QPushButton:hover{background:rgb(229,241,251);border:1px solid rgb(99,169,225);}</source>
        <translation>QPushButton{font-size:13px;background:rgb(225,255,255);border:2px solid rgb(0,120,215);color:black;width:80px;height:23px;} QPushButton:hover{background:rgb(229,241,251);border:1px solid rgb(99,169,225);}</translation>
    </message>
    <message>
        <source>绑定</source>
        <translation>Bind</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Unbind</translation>
    </message>
</context>
<context>
    <name>AnimationDetailDlg</name>
    <message>
        <source>文件属性</source>
        <translation>Take Properties</translation>
    </message>
    <message>
        <source>文件名：</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device Information</translation>
    </message>
    <message>
        <source>序列号（S/N）：</source>
        <translation>Serial number (S/N):</translation>
    </message>
    <message>
        <source>数据手套：</source>
        <translation>Data glove:</translation>
    </message>
    <message>
        <source>识别色：</source>
        <translation>Identification color:</translation>
    </message>
    <message>
        <source>录制信息</source>
        <translation>Recording Information</translation>
    </message>
    <message>
        <source>软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <source>时长（秒）：</source>
        <translation>Duration (s):</translation>
    </message>
    <message>
        <source>总帧数：</source>
        <translation>Total frames:</translation>
    </message>
    <message>
        <source>描述：</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>无记录</source>
        <translation>Not recorded</translation>
    </message>
    <message>
        <source>五指手套</source>
        <translation>Five-finger glove</translation>
    </message>
    <message>
        <source>五指触觉手套</source>
        <translation>Five-finger haptic glove</translation>
    </message>
    <message>
        <source>无线五指手套</source>
        <translation>Wireless five-finger glove</translation>
    </message>
    <message>
        <source>三指手套</source>
        <translation>Three-finger glove</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>AnimationManagerDock</name>
    <message>
        <source>数据文件</source>
        <translation>Takes</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>添加至播放列表</source>
        <translation>Add to Playlist</translation>
    </message>
    <message>
        <source>从播放列表中删除</source>
        <translation>Remove from Playlist</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>文件名称</source>
        <translation>File Name</translation>
    </message>
    <message>
        <source>时长(s)</source>
        <translation>Duration (s)</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>File Size</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>删除文件</source>
        <translation>Delete Take</translation>
    </message>
    <message>
        <source>刷新列表</source>
        <translation>Refresh List</translation>
    </message>
    <message>
        <source>添加至播放队列</source>
        <translation>Add to Playlist</translation>
    </message>
    <message>
        <source>从播放队列移除</source>
        <translation>Remove from Playlist</translation>
    </message>
    <message>
        <source>导出时间轴范围内的数据</source>
        <translation>Export Timeline Range</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Open Containing Folder</translation>
    </message>
    <message>
        <source>查看文件信息</source>
        <translation>Take Properties</translation>
    </message>
    <message>
        <source>打包文件</source>
        <translation>Package Files</translation>
    </message>
    <message>
        <source>查看原始数据</source>
        <translation>View Raw Data</translation>
    </message>
    <message>
        <source>录制中断，已恢复至最后一个完整帧</source>
        <translation>The recording was interrupted; the take was recovered up to its last complete frame.</translation>
    </message>
    <message>
        <source>正在导出，请等待导出完成</source>
        <translation>An export is running; please wait until it has finished.</translation>
    </message>
    <message>
        <source>播放列表中最多含有5个文件</source>
        <translation>The playlist holds at most 5 takes.</translation>
    </message>
    <message>
        <source>选择要打开的文件</source>
        <translation>Choose a take to open</translation>
    </message>
    <message>
        <source>复制文件失败：%1</source>
        <translation>Copying the file failed: %1</translation>
    </message>
    <message>
        <source>没有该文件的原始数据</source>
        <translation>This take has no raw data.</translation>
    </message>
    <message>
        <source>请先将该文件加入播放列表再导出</source>
        <translation>Add this take to the playlist before exporting it.</translation>
    </message>
    <message>
        <source>加载中，请稍后...</source>
        <translation>Loading, please wait...</translation>
    </message>
    <message>
        <source>无法读取该文件</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>文件头已损坏或不完整</source>
        <translation>its header is damaged or incomplete</translation>
    </message>
    <message>
        <source>第 %1 帧已损坏</source>
        <translation>frame %1 is damaged</translation>
    </message>
    <message>
        <source>文件尾记录了 %1 帧，文件中却有 %2 帧</source>
        <translation>its trailer counts %1 frames, but the file holds %2</translation>
    </message>
    <message>
        <source>文件尾之后还有多余的数据</source>
        <translation>there is data after its trailer</translation>
    </message>
    <message>
        <source>读取时文件被修改</source>
        <translation>the file changed while it was read</translation>
    </message>
    <message>
        <source>文件中没有一个完整的帧</source>
        <translation>it holds not one complete frame</translation>
    </message>
    <message>
        <source>无法打开录制文件 %1：%2。</source>
        <translation>The take %1 cannot be opened: %2.</translation>
    </message>
    <message>
        <source>不完整</source>
        <translation>partial</translation>
    </message>
    <message>
        <source>损坏</source>
        <translation>Damaged</translation>
    </message>
    <message>
        <source>数据中断</source>
        <translation>Data outage</translation>
    </message>
    <message>
        <source>开始时间码 %1（UTC，每秒 %2 帧）</source>
        <translation>Start timecode %1 (UTC, %2 frames a second)</translation>
    </message>
    <message>
        <source>将录制“%1”及其关联文件移到回收站？</source>
        <translation>Move the take &quot;%1&quot; and its companion files to the trash?</translation>
    </message>
    <message>
        <source>移到回收站</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>将选中的录制文件（及同一次录制的文件）导出为一个场景文件</source>
        <translation>Export the selected takes (and the other takes of their recordings) as one scene file</translation>
    </message>
</context>
<context>
    <name>AnimationRecordManage</name>
    <message>
        <source>录制无法开始：录制文件无法创建</source>
        <translation>Recording cannot start: the take file cannot be created</translation>
    </message>
    <message>
        <source>一个录制文件无法创建，该演员未录制</source>
        <translation>A take file cannot be created; that actor is not recorded</translation>
    </message>
    <message>
        <source>实时显示和数据流继续。</source>
        <translation>The live view and the stream carry on.</translation>
    </message>
    <message>
        <source>检查录制文件夹（磁盘空间、写入权限），然后重新开始录制。</source>
        <translation>Check the take folder (free space, write permission), then start recording again.</translation>
    </message>
    <message>
        <source>录制无法开始：录制文件夹不存在</source>
        <translation>Recording cannot start: the take folder does not exist</translation>
    </message>
    <message>
        <source>录制文件夹 %1 不存在，也无法重新创建</source>
        <translation>The take folder %1 does not exist and cannot be made again</translation>
    </message>
    <message>
        <source>在选项中选择一个可写入的录制文件夹（或重新创建该文件夹），然后重新开始录制。</source>
        <translation>Choose a writable take folder in the options (or make the folder again), then start recording again.</translation>
    </message>
    <message>
        <source>录制无法开始：录制文件夹所在磁盘空间不足</source>
        <translation>Recording cannot start: not enough free space on the take folder&apos;s disk</translation>
    </message>
    <message>
        <source>剩余 %1 MB，%2 个演员录制一分钟约需 %3 MB</source>
        <translation>%1 MB free; a minute of %2 actors needs about %3 MB</translation>
    </message>
    <message>
        <source>在录制文件夹所在的磁盘上腾出空间（或在选项中选择另一个录制文件夹），然后重新开始录制。</source>
        <translation>Free space on the take folder&apos;s disk (or choose another take folder in the options), then start recording again.</translation>
    </message>
    <message>
        <source>无法录制：还没有实时演员（动捕服尚未连接）</source>
        <translation>Cannot record: there is no live actor yet (no suit is connected)</translation>
    </message>
    <message>
        <source>无法录制：实时演员未显示（回放模式）</source>
        <translation>Cannot record: the live actors are not shown (Replay mode)</translation>
    </message>
    <message>
        <source>无法录制：演员尚未校准，请先校准要录制的演员</source>
        <translation>Cannot record: the actors are not calibrated; calibrate the actors to record first</translation>
    </message>
    <message>
        <source>无法录制：演员正在校准</source>
        <translation>Cannot record: an actor is being calibrated</translation>
    </message>
    <message>
        <source>正在录制，录制结束后才能打开录制文件或切换到回放模式</source>
        <translation>Recording: a take can be opened, or Replay mode chosen, once the recording has ended</translation>
    </message>
    <message>
        <source>录制倒计时正在进行，录制结束后才能打开录制文件或切换到回放模式</source>
        <translation>A recording count-down is running: a take can be opened, or Replay mode chosen, once the recording has ended</translation>
    </message>
</context>
<context>
    <name>AnimationRecordToRaw</name>
    <message>
        <source>录制文件 %1 无法写入，该演员的录制已停止</source>
        <translation>Take %1 cannot be written; that actor&apos;s recording stopped</translation>
    </message>
    <message>
        <source>已写入的部分保留在录制文件管理中（标为不完整），可回放和导出；实时显示、数据流和其他演员的录制继续。</source>
        <translation>What was written stays in the take manager (marked partial) for replay and export; the live view, the stream and the other actors&apos; recordings carry on.</translation>
    </message>
    <message>
        <source>在录制文件夹所在的磁盘上腾出空间（或检查该文件夹），然后重新开始录制。</source>
        <translation>Free space on the take folder&apos;s disk (or check the folder), then start recording again.</translation>
    </message>
    <message>
        <source>未录下任何帧，空的录制文件已删除；实时显示、数据流和其他演员的录制继续。</source>
        <translation>No frame was recorded and the empty take was removed; the live view, the data streams and the recording of other actors go on.</translation>
    </message>
    <message>
        <source>录制文件 %1 未能完整写入磁盘</source>
        <translation>Take %1 could not be written to the disk completely</translation>
    </message>
    <message>
        <source>录制文件已关闭；断电时其结尾部分可能丢失。</source>
        <translation>The take was closed; its end may be lost if the power fails.</translation>
    </message>
    <message>
        <source>检查录制文件夹所在的磁盘。</source>
        <translation>Check the disk of the take folder.</translation>
    </message>
</context>
<context>
    <name>AnimationRename</name>
    <message>
        <source>重命名</source>
        <translation>Rename Take</translation>
    </message>
    <message>
        <source>新名字：</source>
        <translation>New name:</translation>
    </message>
    <message>
        <source>.RAW</source>
        <translation>.RAW</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>文件名不能为空</source>
        <translation>The file name cannot be empty.</translation>
    </message>
    <message>
        <source>文件名不能含有 / 或 \，最多 %1 个字符</source>
        <translation>A name cannot hold / or \ and has at most %1 characters</translation>
    </message>
</context>
<context>
    <name>CalibrationNoticeDialog</name>
    <message>
        <source>传感器磁场校准</source>
        <translation>Sensor Magnetic Calibration</translation>
    </message>
    <message>
        <source>清空磁场</source>
        <translation>Clear Magnetic Data</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>校准视频</source>
        <translation>Calibration Video</translation>
    </message>
    <message>
        <source>传感器水平放置，俯视图</source>
        <translation>Sensor lying flat, top view</translation>
    </message>
    <message>
        <source>步骤一：节点水平放置，同一方向旋转4圈以上。</source>
        <translation>Step 1: lay the node flat and turn it more than 4 times in the same direction.</translation>
    </message>
    <message>
        <source>传感器竖直放置，俯视图</source>
        <translation>Sensor standing upright, top view</translation>
    </message>
    <message>
        <source>步骤二：节点竖直放置，面向节点正面，同一方向旋转4圈以上。</source>
        <translation>Step 2: stand the node upright facing its front and turn it more than 4 times in the same direction.</translation>
    </message>
    <message>
        <source>步骤三：节点竖直放置，面向节点侧面，同一方向旋转4圈以上。</source>
        <translation>Step 3: stand the node upright facing its side and turn it more than 4 times in the same direction.</translation>
    </message>
    <message>
        <source>为了保证节点校准的准确性，请保证节点远离磁场干扰。点击开始校准按钮，开始所有节点的初始校准。</source>
        <translation>For an accurate calibration, keep the nodes away from magnetic interference. Click Start Calibration to begin the initial calibration of all nodes.</translation>
    </message>
    <message>
        <source>节点校准完成</source>
        <translation>Node calibrated</translation>
    </message>
    <message>
        <source>节点未校准</source>
        <translation>Node not calibrated</translation>
    </message>
    <message>
        <source>节点受到强磁干扰</source>
        <translation>Strong magnetic interference at the node</translation>
    </message>
    <message>
        <source>开始校准</source>
        <translation>Start Calibration</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Finish</translation>
    </message>
</context>
<context>
    <name>CameraCaptureDock</name>
    <message>
        <source>相机录制</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>设备：</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>关闭设备</source>
        <translation>Close Device</translation>
    </message>
    <message>
        <source>新位置播放：</source>
        <translation>Play from new position:</translation>
    </message>
    <message>
        <source>全部加载</source>
        <translation>Load All</translation>
    </message>
    <message>
        <source>帧率：</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>当前帧号：</source>
        <translation>Current frame:</translation>
    </message>
    <message>
        <source>归零</source>
        <translation>Reset to Zero</translation>
    </message>
    <message>
        <source>起始位置：</source>
        <translation>Start position:</translation>
    </message>
    <message>
        <source>标定</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>清除标定</source>
        <translation>Clear Calibration</translation>
    </message>
</context>
<context>
    <name>CameraForOpenCV</name>
    <message>
        <source>视频路径无效!</source>
        <translation>Invalid video path!</translation>
    </message>
    <message>
        <source>摄像设备被占用！</source>
        <translation>The camera is in use by another program!</translation>
    </message>
    <message>
        <source>摄像模式</source>
        <translation>Camera mode</translation>
    </message>
    <message>
        <source>设备中断!</source>
        <translation>The device was disconnected!</translation>
    </message>
    <message>
        <source>无法写入视频文件!</source>
        <translation>Cannot write the video file!</translation>
    </message>
    <message>
        <source>视频文件保存失败!</source>
        <translation>Saving the video file failed!</translation>
    </message>
    <message>
        <source>退出连接！</source>
        <translation>Disconnected!</translation>
    </message>
</context>
<context>
    <name>CheckUpdateVersion</name>
    <message>
        <source>检查更新</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>1.0 M/S</source>
        <translation>1.0 M/S</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File Name</translation>
    </message>
    <message>
        <source>测试版本</source>
        <translation>Beta Version</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>一键升级</source>
        <translation>Update Now</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>选择类型</source>
        <translation>Select Type</translation>
    </message>
    <message>
        <source>正式版</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>测试版</source>
        <translation>Beta</translation>
    </message>
    <message>
        <source>请更新到最新版本：</source>
        <translation>Please update to the latest version:</translation>
    </message>
    <message>
        <source>当前已是最新版本。</source>
        <translation>You are using the latest version.</translation>
    </message>
    <message>
        <source>网络连接失败！</source>
        <translation>The network connection failed!</translation>
    </message>
    <message>
        <source>下载成功！</source>
        <translation>Download complete!</translation>
    </message>
    <message>
        <source>下载失败，请尝试重新下载！</source>
        <translation>The download failed; please try again!</translation>
    </message>
</context>
<context>
    <name>ConfigureDialog</name>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>插  件</source>
        <translation>Plug-ins</translation>
    </message>
    <message>
        <source>数据转发</source>
        <translation>Data Streaming</translation>
    </message>
    <message>
        <source>转发规则</source>
        <translation>Streaming Rules</translation>
    </message>
    <message>
        <source>命令接收</source>
        <translation>Command Input</translation>
    </message>
    <message>
        <source>SteamVR</source>
        <translation>SteamVR</translation>
    </message>
    <message>
        <source>姿态校准</source>
        <translation>Pose Calibration</translation>
    </message>
    <message>
        <source>数据导出(CSV)</source>
        <translation>Data Export (CSV)</translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation>Takes</translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation>Software Settings</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>动作</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>按键修改当前命令的快捷键</source>
        <translation>Press keys to change the shortcut of the current command</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>指定快捷键</source>
        <translation>Assign Shortcut</translation>
    </message>
    <message>
        <source>按键即可修改当前命令的快捷键</source>
        <translation>Press keys to change the shortcut of the current command</translation>
    </message>
    <message>
        <source>清 除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清除当前命令的快捷键</source>
        <translation>Clear the shortcut of the current command</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>恢复所有命令的默认快捷键</source>
        <translation>Restore the default shortcuts of all commands</translation>
    </message>
    <message>
        <source>UDP转发</source>
        <translation>UDP Streaming</translation>
    </message>
    <message>
        <source>设定数据转发地址</source>
        <translation>Set the streaming address</translation>
    </message>
    <message>
        <source>IP地址：</source>
        <translation>IP address:</translation>
    </message>
    <message>
        <source>目的地址</source>
        <translation>Destination address</translation>
    </message>
    <message>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>5001</source>
        <translation>5001</translation>
    </message>
    <message>
        <source>目的端口（0~65535）</source>
        <translation>Destination port (0–65535)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>发送帧率：</source>
        <translation>Send rate:</translation>
    </message>
    <message>
        <source>转发列表</source>
        <translation>Streaming List</translation>
    </message>
    <message>
        <source>IP地址</source>
        <translation>IP Address</translation>
    </message>
    <message>
        <source>端 口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>角色通用</source>
        <translation>Generic Character</translation>
    </message>
    <message>
        <source>每个动作校准等待时长(s):</source>
        <translation>Wait time per calibration pose (s):</translation>
    </message>
    <message>
        <source>Unity 3D</source>
        <translation>Unity 3D</translation>
    </message>
    <message>
        <source>Unreal Engine 4 / 5</source>
        <translation>Unreal Engine 4 / 5</translation>
    </message>
    <message>
        <source>模板：</source>
        <translation>Template:</translation>
    </message>
    <message>
        <source>上臂角度：</source>
        <translation>Upper arm angle:</translation>
    </message>
    <message>
        <source>0°</source>
        <translation>0°</translation>
    </message>
    <message>
        <source>MotionBuilder</source>
        <translation>MotionBuilder</translation>
    </message>
    <message>
        <source>SDK数据自定义</source>
        <translation>Custom SDK Data</translation>
    </message>
    <message>
        <source>数据流</source>
        <translation>Data Stream</translation>
    </message>
    <message>
        <source>二进制</source>
        <translation>Binary</translation>
    </message>
    <message>
        <source>字符串</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>人体骨骼</source>
        <translation>Body Skeleton</translation>
    </message>
    <message>
        <source>双手的32段骨骼模型。</source>
        <translation>The 32-bone model of both hands.</translation>
    </message>
    <message>
        <source>位移</source>
        <translation>Translation</translation>
    </message>
    <message>
        <source>骨骼坐标</source>
        <translation>Bone Positions</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;骨骼坐标：每一段人体骨骼起始点的空间位置坐标（xyz），单位为：米。 &lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Bone positions: the position (xyz) of the start point of each body bone, in meters.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>四元数</source>
        <translation>Quaternion</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;四元数：顺序为X Y Z W。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Quaternion: in the order X Y Z W.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation>Euler Angles</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;欧拉角：单位为角度（Degree）。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Euler angles: in degrees.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>骨骼旋转系</source>
        <translation>Bone Rotation Frame</translation>
    </message>
    <message>
        <source>本地坐标系</source>
        <translation>Local Coordinates</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;本地坐标系：当前骨骼相对于父骨骼的旋转角度。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Local coordinates: the rotation of each bone relative to its parent bone.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>全局坐标系</source>
        <translation>Global Coordinates</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;全局坐标系：当前骨骼相对于世界坐标系的旋转角度。&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Global coordinates: the rotation of each bone relative to the world.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>传感器</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>角速度</source>
        <translation>Angular Velocity</translation>
    </message>
    <message>
        <source>线性加速度</source>
        <translation>Linear Acceleration</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation>Magnetic Field</translation>
    </message>
    <message>
        <source>直接来自于传感器的数据。</source>
        <translation>Data straight from the sensors.</translation>
    </message>
    <message>
        <source>欧拉角旋转顺序</source>
        <translation>Euler Rotation Order</translation>
    </message>
    <message>
        <source>XYZ</source>
        <translation>XYZ</translation>
    </message>
    <message>
        <source>XZY</source>
        <translation>XZY</translation>
    </message>
    <message>
        <source>YXZ</source>
        <translation>YXZ</translation>
    </message>
    <message>
        <source>YZX</source>
        <translation>YZX</translation>
    </message>
    <message>
        <source>ZXY</source>
        <translation>ZXY</translation>
    </message>
    <message>
        <source>ZYX</source>
        <translation>ZYX</translation>
    </message>
    <message>
        <source>指令协议接收端口：</source>
        <translation>Command protocol port:</translation>
    </message>
    <message>
        <source>定位协议接收端口：</source>
        <translation>Positioning protocol port:</translation>
    </message>
    <message>
        <source>本地IP地址列表</source>
        <translation>Local IP Addresses</translation>
    </message>
    <message>
        <source>SteamVR设置</source>
        <translation>SteamVR Settings</translation>
    </message>
    <message>
        <source>Steam已安装：</source>
        <translation>Steam installed:</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>SteamVR已安装：</source>
        <translation>SteamVR installed:</translation>
    </message>
    <message>
        <source>SteamVR自启动命令：</source>
        <translation>SteamVR start command:</translation>
    </message>
    <message>
        <source>steam://rungameid/250820</source>
        <translation>steam://rungameid/250820</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>自动启动</source>
        <translation>Start automatically</translation>
    </message>
    <message>
        <source>CSV文件导出内容</source>
        <translation>CSV Export Content</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Sensor原始四元数</source>
        <translation>Sensor raw quaternion</translation>
    </message>
    <message>
        <source>Sensor原始欧拉角</source>
        <translation>Sensor raw Euler angles</translation>
    </message>
    <message>
        <source>Sensor原始加速度</source>
        <translation>Sensor raw acceleration</translation>
    </message>
    <message>
        <source>Sensor原始线性加速度</source>
        <translation>Sensor raw linear acceleration</translation>
    </message>
    <message>
        <source>Sensor原始角速度</source>
        <translation>Sensor raw angular velocity</translation>
    </message>
    <message>
        <source>Sensor原始磁力值</source>
        <translation>Sensor raw magnetic field</translation>
    </message>
    <message>
        <source>53段骨骼旋转四元数</source>
        <translation>Quaternions of the 53 bones</translation>
    </message>
    <message>
        <source>53段骨骼旋转欧拉角</source>
        <translation>Euler angles of the 53 bones</translation>
    </message>
    <message>
        <source>关节旋转角度（局部坐标系）</source>
        <translation>Joint Rotation (Local Coordinates)</translation>
    </message>
    <message>
        <source>52段关节旋转四元数</source>
        <translation>Quaternions of the 52 joints</translation>
    </message>
    <message>
        <source>52段关节旋转欧拉角</source>
        <translation>Euler angles of the 52 joints</translation>
    </message>
    <message>
        <source>骨骼位置</source>
        <translation>Bone positions</translation>
    </message>
    <message>
        <source>关节向量角</source>
        <translation>Joint Vector Angles</translation>
    </message>
    <message>
        <source>导出设置</source>
        <translation>Export Settings</translation>
    </message>
    <message>
        <source>文件扩展名：</source>
        <translation>File extension:</translation>
    </message>
    <message>
        <source>.csv</source>
        <translation>.csv</translation>
    </message>
    <message>
        <source>打开位置</source>
        <translation>Open Location</translation>
    </message>
    <message>
        <source>欧拉角旋转顺序：</source>
        <translation>Euler rotation order:</translation>
    </message>
    <message>
        <source>数据文件保存路径：</source>
        <translation>Take folder:</translation>
    </message>
    <message>
        <source>浏 览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>实时套装命名规则</source>
        <translation>Live Suit Naming</translation>
    </message>
    <message>
        <source>Actor1, Actor2...</source>
        <translation>Actor1, Actor2...</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;配置更改后需要重启软件生效&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;A change takes effect after the program restarts&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Actor SN-1403003E, Actor SN-1403013E...</source>
        <translation>Actor SN-1403003E, Actor SN-1403013E...</translation>
    </message>
    <message>
        <source>Actor1 SN-1403003E, Actor2 SN-1403013E...</source>
        <translation>Actor1 SN-1403003E, Actor2 SN-1403013E...</translation>
    </message>
    <message>
        <source>自动检查更新</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <source>文件关联(.RAW)</source>
        <translation>File association (.RAW)</translation>
    </message>
    <message>
        <source>应 用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>确 定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取 消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>已存的转发地址无法识别，应用时将被舍弃：</source>
        <translation>These stored streaming addresses cannot be read and will be dropped when you apply:</translation>
    </message>
    <message>
        <source>快捷键 %1 同时分配给了“%2”和“%3”，请修改其中之一。</source>
        <translation>The shortcut %1 is assigned to both &quot;%2&quot; and &quot;%3&quot;; please change one of them.</translation>
    </message>
    <message>
        <source>转发地址 %1:%2 无效：端口须为 1~65535 的整数。</source>
        <translation>The streaming address %1:%2 is invalid: the port must be a whole number from 1 to 65535.</translation>
    </message>
    <message>
        <source>%1须为 1~65535 的整数（当前为“%2”）。</source>
        <translation>%1 must be a whole number from 1 to 65535 (now &quot;%2&quot;).</translation>
    </message>
    <message>
        <source>已勾选自动启动，SteamVR自启动命令不能为空。</source>
        <translation>With automatic start checked, the SteamVR start command cannot be empty.</translation>
    </message>
    <message>
        <source>数据文件保存路径“%1”无法创建或写入，仍使用原路径。</source>
        <translation>The take folder &quot;%1&quot; cannot be created or written; the previous folder stays in use.</translation>
    </message>
    <message>
        <source>原设置文件含有无法保留的内容，已备份为 %1。</source>
        <translation>The previous settings file held content that cannot be kept; it was backed up as %1.</translation>
    </message>
    <message>
        <source>设置未能保存（%1）；本次运行仍使用新设置。</source>
        <translation>The settings could not be saved (%1); this run uses the new settings anyway.</translation>
    </message>
    <message>
        <source>指令协议接收端口 %1 无法绑定，仍在端口 %2 接收。</source>
        <translation>The command protocol port %1 cannot be bound; commands are still received on port %2.</translation>
    </message>
    <message>
        <source>定位协议接收端口 %1 无法绑定，仍在端口 %2 接收。</source>
        <translation>The positioning protocol port %1 cannot be bound; positions are still received on port %2.</translation>
    </message>
    <message>
        <source>该快捷键已经存在！</source>
        <translation>This shortcut is already in use!</translation>
    </message>
    <message>
        <source>IP地址或端口为空！</source>
        <translation>The IP address or the port is empty!</translation>
    </message>
    <message>
        <source>IP地址“%1”不正确！</source>
        <translation>The IP address &quot;%1&quot; is not valid!</translation>
    </message>
    <message>
        <source>端口须为 1~65535 的整数！</source>
        <translation>The port must be a whole number from 1 to 65535!</translation>
    </message>
    <message>
        <source>%1:%2 已在转发列表中！</source>
        <translation>%1:%2 is already in the streaming list!</translation>
    </message>
    <message>
        <source>选择文件夹：</source>
        <translation>Choose a folder:</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source> 【本机】</source>
        <translation> [this computer]</translation>
    </message>
    <message>
        <source> 【%1】</source>
        <translation> [%1]</translation>
    </message>
    <message>
        <source>传感器%1</source>
        <translation>Sensor %1</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>每个动作校准等待时长：1~%1 秒</source>
        <translation>Wait time per calibration pose: 1 to %1 s</translation>
    </message>
    <message>
        <source>每个动作校准等待时长须为 1~%1 秒。</source>
        <translation>The wait time per calibration pose must be 1 to %1 seconds.</translation>
    </message>
    <message>
        <source>VMC 输出</source>
        <translation>VMC output</translation>
    </message>
    <message>
        <source>骨骼旋转角(全局)</source>
        <translation>Bone Rotation (Global)</translation>
    </message>
    <message>
        <source>骨骼四元数(全局)</source>
        <translation>Bone quaternions (Global)</translation>
    </message>
    <message>
        <source>骨骼欧拉角(全局)</source>
        <translation>Bone Euler angles (Global)</translation>
    </message>
    <message>
        <source>关节旋转角(本地)</source>
        <translation>Joint Rotation (Local)</translation>
    </message>
    <message>
        <source>关节四元数(本地)</source>
        <translation>Joint quaternions (Local)</translation>
    </message>
    <message>
        <source>关节欧拉角(本地)</source>
        <translation>Joint Euler angles (Local)</translation>
    </message>
    <message>
        <source>远程控制</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>远程控制：%1</source>
        <translation>Remote control: %1</translation>
    </message>
</context>
<context>
    <name>DlgWait</name>
    <message>
        <source>加载中，请稍后...</source>
        <translation>Loading, please wait...</translation>
    </message>
</context>
<context>
    <name>EnvironmentCheck</name>
    <message>
        <source>在 %1 中绑定可用的网卡</source>
        <translation>Bind an available network adapter under %1</translation>
    </message>
    <message>
        <source>抓包库</source>
        <translation>Packet capture library</translation>
    </message>
    <message>
        <source>libpcap 不可用</source>
        <translation>libpcap is not available</translation>
    </message>
    <message>
        <source>抓包权限</source>
        <translation>Capture permission</translation>
    </message>
    <message>
        <source>以 root 身份运行</source>
        <translation>Running as root</translation>
    </message>
    <message>
        <source>有效能力集中含有 CAP_NET_RAW</source>
        <translation>CAP_NET_RAW is in the effective set</translation>
    </message>
    <message>
        <source>已绑定的网卡</source>
        <translation>Bound network adapters</translation>
    </message>
    <message>
        <source>%1 不存在：未绑定任何网卡</source>
        <translation>%1 does not exist: no network adapter is bound</translation>
    </message>
    <message>
        <source>无法读取 %1（%2）：未绑定任何网卡</source>
        <translation>%1 cannot be read (%2): no network adapter is bound</translation>
    </message>
    <message>
        <source>%1 中没有绑定网卡</source>
        <translation>%1 binds no network adapter</translation>
    </message>
    <message>
        <source>%1 中绑定了 %2 个网卡</source>
        <translation>%2 network adapter(s) bound in %1</translation>
    </message>
    <message>
        <source>网卡 %1</source>
        <translation>Network adapter %1</translation>
    </message>
    <message>
        <source>本机上不存在（见 ip -brief link）</source>
        <translation>Not present on this machine (see ip -brief link)</translation>
    </message>
    <message>
        <source>网卡未启用</source>
        <translation>The network adapter is down</translation>
    </message>
    <message>
        <source>无法打开进行抓包：%1</source>
        <translation>Cannot be opened for capture: %1</translation>
    </message>
    <message>
        <source>存在、已启用且可以打开进行抓包</source>
        <translation>Present, up and opens for capture</translation>
    </message>
    <message>
        <source>本次运行不使用网卡（模拟路由器或抓包文件），无需此项</source>
        <translation>This run uses no network adapter (simulated router or capture file): not needed</translation>
    </message>
    <message>
        <source>通过抓包助手 %1 抓包（它有 CAP_NET_RAW，本用户可以运行它）</source>
        <translation>Captures through the capture helper %1 (it holds CAP_NET_RAW and this user may run it)</translation>
    </message>
    <message>
        <source>既不是 root 也没有 CAP_NET_RAW，且没有抓包助手 %1</source>
        <translation>Neither root nor CAP_NET_RAW, and there is no capture helper %1</translation>
    </message>
    <message>
        <source>重新安装软件包，或以 root 身份运行本程序</source>
        <translation>Reinstall the package, or run the program as root</translation>
    </message>
    <message>
        <source>抓包助手 %1 没有 CAP_NET_RAW</source>
        <translation>The capture helper %1 does not hold CAP_NET_RAW</translation>
    </message>
    <message>
        <source>已加入 %1 组，但本次登录中还不是该组成员，因此不能运行抓包助手</source>
        <translation>Added to the group %1, but not a member in this login session yet, so the capture helper cannot be run</translation>
    </message>
    <message>
        <source>注销后重新登录，再启动本程序</source>
        <translation>Log out and in again, then start the program</translation>
    </message>
    <message>
        <source>只有 %1 组的成员可以运行抓包助手，本用户不是该组成员；加入后请注销并重新登录</source>
        <translation>Only members of the group %1 may run the capture helper and this user is not one; after joining, log out and in again</translation>
    </message>
</context>
<context>
    <name>ExportFileDialog</name>
    <message>
        <source>导出文件</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>同名文件：</source>
        <translation>Existing file:</translation>
    </message>
    <message>
        <source>自动重命名</source>
        <translation>Rename automatically</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>询问</source>
        <translation>Ask</translation>
    </message>
    <message>
        <source>例如：文件名为actor.bvh，则输出文件名为actor_biped.bvh</source>
        <translation>Example: for the file name actor.bvh the output file is actor_biped.bvh</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>.bvh</source>
        <translation>.bvh</translation>
    </message>
    <message>
        <source>目录：</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>选择目录</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>帧率：</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>类型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>起始帧：</source>
        <translation>Start frame:</translation>
    </message>
    <message>
        <source>结束帧：</source>
        <translation>End frame:</translation>
    </message>
    <message>
        <source>总帧数：</source>
        <translation>Total frames:</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>例如：已存在文件Actor.bvh，则自动重命名为Actor_1.bvh</source>
        <translation>Example: when Actor.bvh exists, the new file is named Actor_1.bvh</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Choose the folder to save in</translation>
    </message>
    <message>
        <source>覆盖同名文件？</source>
        <translation>Overwrite the existing file?</translation>
    </message>
    <message>
        <source>该文件未加载，请先将其加入播放列表再导出</source>
        <translation>This take is not loaded; add it to the playlist before exporting it.</translation>
    </message>
    <message>
        <source>骨骼命名：</source>
        <translation>Bone names:</translation>
    </message>
    <message>
        <source>导出文件中关节的名称（Biped BVH 保留其自身的名称）</source>
        <translation>Joint names in the exported file (the biped BVH keeps its own names)</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Unity 人形</source>
        <translation>Unity humanoid</translation>
    </message>
    <message>
        <source>人体模型（pelvis、spine_01…）</source>
        <translation>Mannequin (pelvis, spine_01 …)</translation>
    </message>
    <message>
        <source>长度单位：</source>
        <translation>Length unit:</translation>
    </message>
    <message>
        <source>厘米</source>
        <translation>Centimetres</translation>
    </message>
    <message>
        <source>米</source>
        <translation>Metres</translation>
    </message>
    <message>
        <source>向上轴：</source>
        <translation>Up axis:</translation>
    </message>
    <message>
        <source>导出失败，未写入文件</source>
        <translation>Export failed; no file written</translation>
    </message>
    <message>
        <source>录制文件本身不受影响；同名的旧导出文件保持不变。</source>
        <translation>The take itself is unaffected; an earlier export of that name is kept.</translation>
    </message>
    <message>
        <source>按原因处理（磁盘空间、写入权限、目标文件夹）后重新导出。</source>
        <translation>Deal with the reason (free space, write permission, target folder), then export again.</translation>
    </message>
    <message>
        <source>已导出 %1 到 %2</source>
        <translation>Exported %1 to %2</translation>
    </message>
    <message>
        <source>已导出 %1。</source>
        <translation>Exported %1.</translation>
    </message>
    <message>
        <source>文件夹：%1</source>
        <translation>Folder: %1</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>自动添加“_biped”后缀</source>
        <translation>Add the &quot;_biped&quot; suffix automatically</translation>
    </message>
</context>
<context>
    <name>ExportWriter</name>
    <message>
        <source>无法打开“%1”进行写入：%2</source>
        <translation>Cannot open &quot;%1&quot; for writing: %2</translation>
    </message>
    <message>
        <source>无法替换“%1”：%2</source>
        <translation>cannot replace &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>写入“%1”失败</source>
        <translation>writing &quot;%1&quot; failed</translation>
    </message>
    <message>
        <source>写入“%1”失败：%2</source>
        <translation>writing &quot;%1&quot; failed: %2</translation>
    </message>
    <message>
        <source>无法读取 FBX 模板“%1”：%2</source>
        <translation>Cannot read the FBX template &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>没有可写出的 FBX 场景（模板未加载）</source>
        <translation>no FBX scene to write (the template was not loaded)</translation>
    </message>
    <message>
        <source>程序被中断，未写入“%1”</source>
        <translation>The program was interrupted; “%1” was not written</translation>
    </message>
    <message>
        <source>另一个导出正在写入这个文件</source>
        <translation>another export is writing this file</translation>
    </message>
</context>
<context>
    <name>FaceTrackDock</name>
    <message>
        <source>RealSense3D</source>
        <translation>RealSense3D</translation>
    </message>
</context>
<context>
    <name>FaceTrackManager</name>
    <message>
        <source>面部追踪在本系统中不可用。</source>
        <translation>Face tracking is not available on this system.</translation>
    </message>
</context>
<context>
    <name>FaultIndicator</name>
    <message>
        <source>运行中未出现故障</source>
        <translation>No faults in this run</translation>
    </message>
    <message>
        <source>%1 个新故障：%2（点击查看）</source>
        <translation>%1 new fault(s): %2 (click to see)</translation>
    </message>
    <message>
        <source>%1 个故障（点击查看）</source>
        <translation>%1 fault(s) (click to see)</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>Fault</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>（又出现 %1 次）</source>
        <translation>(%1 more times)</translation>
    </message>
</context>
<context>
    <name>FaultListDialog</name>
    <message>
        <source>运行故障</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>运行中出现的故障，每个故障只列出一次。</source>
        <translation>Faults of this run, each listed once.</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>故障</source>
        <translation>What</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>仍在工作</source>
        <translation>Still works</translation>
    </message>
    <message>
        <source>处理方法</source>
        <translation>What to do</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>运行中未出现故障。</source>
        <translation>No faults in this run.</translation>
    </message>
    <message>
        <source>（又出现 %1 次）</source>
        <translation>(again %1 times)</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清空列表（运行日志仍保留这些故障）</source>
        <translation>Empty the list (the run log keeps these faults)</translation>
    </message>
    <message>
        <source>（已于 %1 结束）</source>
        <translation>(ended at %1)</translation>
    </message>
    <message>
        <source>（又出现一次）</source>
        <translation>(once more)</translation>
    </message>
</context>
<context>
    <name>FrameAmendControl</name>
    <message>
        <source>触地</source>
        <translation>On the floor</translation>
    </message>
    <message>
        <source>不触地</source>
        <translation>Off the floor</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>FrameRates</name>
    <message>
        <source>PAL</source>
        <translation>PAL</translation>
    </message>
    <message>
        <source>PAL (25 fps)</source>
        <translation>PAL (25 fps)</translation>
    </message>
    <message>
        <source>NTSC 非丢帧</source>
        <translation>NTSC non-drop</translation>
    </message>
    <message>
        <source>NTSC 非丢帧 (29.97 fps)</source>
        <translation>NTSC non-drop (29.97 fps)</translation>
    </message>
    <message>
        <source>NTSC 丢帧</source>
        <translation>NTSC drop-frame</translation>
    </message>
    <message>
        <source>NTSC 丢帧 (29.97 fps)</source>
        <translation>NTSC drop-frame (29.97 fps)</translation>
    </message>
</context>
<context>
    <name>FrameThreadPriority</name>
    <message>
        <source>帧线程在没有实时优先级的情况下运行</source>
        <translation>The frame threads run without real-time priority</translation>
    </message>
    <message>
        <source>此用户既没有 CAP_SYS_NICE，也没有 RLIMIT_RTPRIO 限额，rtkit 也未允许实时调度。</source>
        <translation>This user has neither CAP_SYS_NICE nor an RLIMIT_RTPRIO limit, and rtkit did not grant real-time scheduling.</translation>
    </message>
    <message>
        <source>捕捉、显示、录制、数据流和VMC继续；但机器繁忙时延迟变长，数据流和VMC会丢帧、停顿。</source>
        <translation>Capture, display, recording, the stream and VMC go on; but on a busy machine the latency grows and the stream and VMC lose frames and pause.</translation>
    </message>
    <message>
        <source>将用户加入 kinovara 组（sudo adduser 用户名 kinovara）后注销并重新登录。</source>
        <translation>Add the user to the group kinovara (sudo adduser USER kinovara), then log out and in again.</translation>
    </message>
</context>
<context>
    <name>HandedOverTakes</name>
    <message>
        <source>程序正在退出</source>
        <translation>The program is closing</translation>
    </message>
    <message>
        <source>录制进行中</source>
        <translation>Recording in progress</translation>
    </message>
    <message>
        <source>录制倒计时进行中</source>
        <translation>Counting down to a recording</translation>
    </message>
    <message>
        <source>另一个交来的录制文件尚未打开完毕</source>
        <translation>Another handed-over take is still being opened</translation>
    </message>
    <message>
        <source>文件已损坏：%1</source>
        <translation>The file is damaged: %1</translation>
    </message>
    <message>
        <source>该录制文件已经打开</source>
        <translation>This take is already open</translation>
    </message>
    <message>
        <source>交来的录制文件 %1</source>
        <translation>Handed-over take %1</translation>
    </message>
    <message>
        <source>录制继续进行</source>
        <translation>The recording goes on</translation>
    </message>
</context>
<context>
    <name>HelpTextDialog</name>
    <message>
        <source>打开菜单“%1”</source>
        <translation>Open the menu “%1”</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menus</translation>
    </message>
    <message>
        <source>列表与视图</source>
        <translation>Lists and view</translation>
    </message>
    <message>
        <source>打开数据文件中选中的录制</source>
        <translation>Open the take selected in Takes</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>三维视图回到起始位置并显示所有演员</source>
        <translation>Bring the 3D view home and frame every actor</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>快捷键可在 设置 → 选项 → 快捷键 中更改。</source>
        <translation>The keys can be changed under Settings → Options → Shortcuts.</translation>
    </message>
    <message>
        <source>设备列表列出每套动捕服的演员。以 --simulate 启动时，两个模拟演员代替真实设备：它们在原地不停地运动，无需硬件即可试用录制、回放和导出。</source>
        <translation>The device list shows an actor for every suit. Started with --simulate, two simulated actors stand in for real suits: they keep moving on the spot, so recording, replay and export can be tried without any hardware.</translation>
    </message>
    <message>
        <source>使用真实设备时，先在“%1”面板中校准演员：按提示依次摆出每个姿势并保持不动。</source>
        <translation>With real suits, first calibrate each actor in the “%1” panel: take each pose it names and hold still.</translation>
    </message>
    <message>
        <source>录制：选择“%1”（或时间轴上的录制按钮），结束时选择“%2”。每个演员的录制各成一个文件。</source>
        <translation>To record, choose “%1” (or the record button of the timeline); to end, choose “%2”. Every actor&apos;s recording is a file of its own.</translation>
    </message>
    <message>
        <source>录制保存在数据文件夹中：%1。它们列在“%2”面板中；双击或按 Enter 打开一个录制以回放，用“%3”导出。</source>
        <translation>Takes are kept in the take folder: %1. They are listed in the “%2” panel; double-click a take or press Enter to replay it, and use “%3” to export.</translation>
    </message>
    <message>
        <source>“%1”列出所有快捷键。</source>
        <translation>“%1” lists every key.</translation>
    </message>
</context>
<context>
    <name>KD3410SensorConfig</name>
    <message>
        <source>设置</source>
        <translation>Sensor Settings</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>磁力计</source>
        <translation>Magnetometer</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>磁干扰</source>
        <translation>Magnetic Interference</translation>
    </message>
    <message>
        <source>60</source>
        <translation>60</translation>
    </message>
    <message>
        <source>上传频率</source>
        <translation>Output Rate</translation>
    </message>
    <message>
        <source>上传频率：</source>
        <translation>Output rate:</translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>50</source>
        <translation>50</translation>
    </message>
    <message>
        <source>25</source>
        <translation>25</translation>
    </message>
    <message>
        <source>20</source>
        <translation>20</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>发送数据类型</source>
        <translation>Data Sent</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>四元数</source>
        <translation>Quaternion</translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation>Magnetic Field</translation>
    </message>
    <message>
        <source>角速度</source>
        <translation>Angular Velocity</translation>
    </message>
    <message>
        <source>组合参数</source>
        <translation>Fusion Parameters</translation>
    </message>
    <message>
        <source>组合速率</source>
        <translation>Fusion rate</translation>
    </message>
    <message>
        <source>30</source>
        <translation>30</translation>
    </message>
    <message>
        <source>下发配置</source>
        <translation>Send Configuration</translation>
    </message>
    <message>
        <source>默认配置</source>
        <translation>Default Configuration</translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation>Read Configuration</translation>
    </message>
    <message>
        <source>状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>状态：传感器编号无效。</source>
        <translation>Status: invalid sensor number.</translation>
    </message>
    <message>
        <source>状态：未连接。</source>
        <translation>Status: not connected.</translation>
    </message>
    <message>
        <source>状态：读取成功。</source>
        <translation>Status: read successfully.</translation>
    </message>
    <message>
        <source>状态：读取失败。</source>
        <translation>Status: reading failed.</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>状态：请选择上传频率。</source>
        <translation>Status: please choose an output rate.</translation>
    </message>
    <message>
        <source>状态：配置失败。</source>
        <translation>Status: configuration failed.</translation>
    </message>
    <message>
        <source>传感器将自动关机，请手动开启传感器。</source>
        <translation>The sensor will power off; please switch it on again by hand.</translation>
    </message>
    <message>
        <source>配置成功</source>
        <translation>Configuration succeeded</translation>
    </message>
    <message>
        <source>已写入，未确认</source>
        <translation>Written, not confirmed</translation>
    </message>
    <message>
        <source>。</source>
        <translation>.</translation>
    </message>
    <message>
        <source>：
</source>
        <translation>:
</translation>
    </message>
    <message>
        <source>Status：Reading...</source>
        <translation>Status: Reading...</translation>
    </message>
    <message>
        <source>Status：Writing...</source>
        <translation>Status: Writing...</translation>
    </message>
</context>
<context>
    <name>KD3410SensorMultiConfig</name>
    <message>
        <source>硬件配置</source>
        <translation>Hardware Configuration</translation>
    </message>
    <message>
        <source>Read all sensors config</source>
        <translation>Read all sensors config</translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation>Read Configuration</translation>
    </message>
    <message>
        <source>Write all sensors config</source>
        <translation>Write all sensors config</translation>
    </message>
    <message>
        <source>写入配置</source>
        <translation>Write Configuration</translation>
    </message>
    <message>
        <source>关闭磁</source>
        <translation>Magnetometer Off</translation>
    </message>
    <message>
        <source>开启磁</source>
        <translation>Magnetometer On</translation>
    </message>
    <message>
        <source>默认配置（60hz）</source>
        <translation>Default Configuration (60 Hz)</translation>
    </message>
    <message>
        <source>Set all sensors to default config</source>
        <translation>Set all sensors to default config</translation>
    </message>
    <message>
        <source>默认配置（100hz）</source>
        <translation>Default Configuration (100 Hz)</translation>
    </message>
</context>
<context>
    <name>KD3430ConfigDlg</name>
    <message>
        <source>设置</source>
        <translation>Device Settings</translation>
    </message>
    <message>
        <source>基本设置</source>
        <translation>Basic Settings</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>身体部位</source>
        <translation>Body Part</translation>
    </message>
    <message>
        <source>胯部/Hips</source>
        <translation>Hips</translation>
    </message>
    <message>
        <source>后背/Pelvis</source>
        <translation>Back/Pelvis</translation>
    </message>
    <message>
        <source>头部/Head</source>
        <translation>Head</translation>
    </message>
    <message>
        <source>左肩/Left Shoulder</source>
        <translation>Left Shoulder</translation>
    </message>
    <message>
        <source>左上臂/Left Upper Arm</source>
        <translation>Left Upper Arm</translation>
    </message>
    <message>
        <source>左小臂/Left Arm</source>
        <translation>Left Forearm</translation>
    </message>
    <message>
        <source>左手/Left Hand</source>
        <translation>Left Hand</translation>
    </message>
    <message>
        <source>右肩/Right Shoulder</source>
        <translation>Right Shoulder</translation>
    </message>
    <message>
        <source>右上臂/Right Upper Arm</source>
        <translation>Right Upper Arm</translation>
    </message>
    <message>
        <source>右小臂/Right Arm</source>
        <translation>Right Forearm</translation>
    </message>
    <message>
        <source>右手/Right Hand</source>
        <translation>Right Hand</translation>
    </message>
    <message>
        <source>左大腿/Left Upper Leg</source>
        <translation>Left Upper Leg</translation>
    </message>
    <message>
        <source>左小腿/Left Lower Leg</source>
        <translation>Left Lower Leg</translation>
    </message>
    <message>
        <source>左脚/Left Foot</source>
        <translation>Left Foot</translation>
    </message>
    <message>
        <source>右大腿/Right Upper Leg</source>
        <translation>Right Upper Leg</translation>
    </message>
    <message>
        <source>右小腿/Right Lower Leg</source>
        <translation>Right Lower Leg</translation>
    </message>
    <message>
        <source>右脚/Right Foot</source>
        <translation>Right Foot</translation>
    </message>
    <message>
        <source>信道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>11</source>
        <translation>11</translation>
    </message>
    <message>
        <source>12</source>
        <translation>12</translation>
    </message>
    <message>
        <source>13</source>
        <translation>13</translation>
    </message>
    <message>
        <source>发送数据类型</source>
        <translation>Data Sent</translation>
    </message>
    <message>
        <source>四元数</source>
        <translation>Quaternion</translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation>Euler Angles</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>角速度</source>
        <translation>Angular Velocity</translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation>Magnetic Field</translation>
    </message>
    <message>
        <source>高级设置</source>
        <translation>Advanced Settings</translation>
    </message>
    <message>
        <source>协议</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>UDP</source>
        <translation>UDP</translation>
    </message>
    <message>
        <source>2.4GHz私有协议</source>
        <translation>2.4 GHz proprietary protocol</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Frame Rate</translation>
    </message>
    <message>
        <source>20</source>
        <translation>20</translation>
    </message>
    <message>
        <source>25</source>
        <translation>25</translation>
    </message>
    <message>
        <source>50</source>
        <translation>50</translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>SSID:</source>
        <translation>SSID:</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>NONE</translation>
    </message>
    <message>
        <source>WPA-PSK</source>
        <translation>WPA-PSK</translation>
    </message>
    <message>
        <source>WPA-PSK2</source>
        <translation>WPA-PSK2</translation>
    </message>
    <message>
        <source>IP:</source>
        <translation>IP:</translation>
    </message>
    <message>
        <source>192</source>
        <translation>192</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>168</source>
        <translation>168</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>5001</source>
        <translation>5001</translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation>Read Configuration</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>获取参数成功</source>
        <translation>Parameters read successfully</translation>
    </message>
    <message>
        <source>获取参数失败</source>
        <translation>Reading the parameters failed</translation>
    </message>
    <message>
        <source>配置成功</source>
        <translation>Configuration succeeded</translation>
    </message>
    <message>
        <source>配置失败</source>
        <translation>Configuration failed</translation>
    </message>
    <message>
        <source>请选择序列号、身体部位和信道</source>
        <translation>Please choose the serial number, body part and channel</translation>
    </message>
</context>
<context>
    <name>KinematicsDock</name>
    <message>
        <source>运动学</source>
        <translation>Kinematics</translation>
    </message>
    <message>
        <source>未选择</source>
        <translation>None selected</translation>
    </message>
</context>
<context>
    <name>MagCaliGLWidget</name>
    <message>
        <source>校准节点</source>
        <translation>Calibrate Nodes</translation>
    </message>
    <message>
        <source>下发拟合数据</source>
        <translation>Send Fitted Data</translation>
    </message>
</context>
<context>
    <name>MainView</name>
    <message>
        <source>MainView</source>
        <translation>MainView</translation>
    </message>
    <message>
        <source>border:0px;</source>
        <translation>border:0px;</translation>
    </message>
    <message>
        <source>视图</source>
        <translation>View</translation>
    </message>
    <message>
        <source> 实时模式</source>
        <translation> Live Mode</translation>
    </message>
    <message>
        <source>网格</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>平移</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>放缩</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>场景跟随</source>
        <translation>Follow Actor</translation>
    </message>
    <message>
        <source>background-color:rgb(0,122,204);
border-radius:2px;</source>
        <translation>background-color:rgb(0,122,204);
border-radius:2px;</translation>
    </message>
    <message>
        <source>交</source>
        <translation>X</translation>
    </message>
    <message>
        <source>主视图</source>
        <translation>Main View</translation>
    </message>
    <message>
        <source>四窗口</source>
        <translation>Four Views</translation>
    </message>
    <message>
        <source>全屏幕</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>全屏显示</source>
        <translation>Show Full Screen</translation>
    </message>
    <message>
        <source>地平面</source>
        <translation>Floor</translation>
    </message>
    <message>
        <source>实时模式</source>
        <translation>Live Mode</translation>
    </message>
    <message>
        <source>回放模式</source>
        <translation>Replay Mode</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>0.10m</source>
        <translation>0.10m</translation>
    </message>
    <message>
        <source>0.1m</source>
        <translation>0.1m</translation>
    </message>
    <message>
        <source>0.20m</source>
        <translation>0.20m</translation>
    </message>
    <message>
        <source>0.2m</source>
        <translation>0.2m</translation>
    </message>
    <message>
        <source>0.25m</source>
        <translation>0.25m</translation>
    </message>
    <message>
        <source>0.50m</source>
        <translation>0.50m</translation>
    </message>
    <message>
        <source>0.5m</source>
        <translation>0.5m</translation>
    </message>
</context>
<context>
    <name>MotionSimple</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>发现系统默认（.RAW）文件打开方式不是本程序，是否设为默认？</source>
        <translation>This program does not open .RAW take files by default. Make it the default?</translation>
    </message>
    <message>
        <source>故障：%1（%2）</source>
        <translation>Fault: %1 (%2)</translation>
    </message>
    <message>
        <source>套装设置无法写入 %1（%2），本次运行对套装设置的更改将丢失。</source>
        <translation>The suit settings cannot be written to %1 (%2); the changes to the suit settings made in this run are lost.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>（无）</source>
        <translation>(none)</translation>
    </message>
</context>
<context>
    <name>MotionSimpleClass</name>
    <message>
        <source>VORANTE Kinovara 1.3.0</source>
        <translation>VORANTE Kinovara 1.3.0</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>动作(&amp;A)</source>
        <translation>&amp;Capture</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>捕捉模式</source>
        <translation>Capture Mode</translation>
    </message>
    <message>
        <source>语言(&amp;L)</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>窗口(&amp;W)</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>帮助文档</source>
        <translation>Help Documents</translation>
    </message>
    <message>
        <source>视频教程</source>
        <translation>Video Tutorials</translation>
    </message>
    <message>
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>打开一个文件</source>
        <translation>Open a take</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Alt+O</source>
        <translation>Alt+O</translation>
    </message>
    <message>
        <source>导出(&amp;N)</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>F11</source>
        <translation>F11</translation>
    </message>
    <message>
        <source>导出时间轴范围内的数据(&amp;W)</source>
        <translation>Export Timeline Range...</translation>
    </message>
    <message>
        <source>导出时间轴范围内的数据</source>
        <translation>Export Timeline Range</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>退出(&amp;E)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>E</source>
        <translation>E</translation>
    </message>
    <message>
        <source>传感器磁场校准(&amp;C)</source>
        <translation>Sensor Magnetic &amp;Calibration</translation>
    </message>
    <message>
        <source>传感器磁场校准</source>
        <translation>Sensor Magnetic Calibration</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>数据手套配置</source>
        <translation>Data Glove Configuration</translation>
    </message>
    <message>
        <source>开始录制(&amp;R)</source>
        <translation>Start &amp;Recording</translation>
    </message>
    <message>
        <source>录制动画</source>
        <translation>Record a take</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>结束录制(&amp;E)</source>
        <translation>Stop R&amp;ecording</translation>
    </message>
    <message>
        <source>结束录制(E)</source>
        <translation>Stop recording (E)</translation>
    </message>
    <message>
        <source>F2</source>
        <translation>F2</translation>
    </message>
    <message>
        <source>重心(&amp;G)</source>
        <translation>Center of &amp;Gravity</translation>
    </message>
    <message>
        <source>F4</source>
        <translation>F4</translation>
    </message>
    <message>
        <source>Contact Point</source>
        <translation>Contact Point</translation>
    </message>
    <message>
        <source>[Test]PositionPoint</source>
        <translation>[Test]PositionPoint</translation>
    </message>
    <message>
        <source>PositionDisplay</source>
        <translation>PositionDisplay</translation>
    </message>
    <message>
        <source>FreeBones</source>
        <translation>FreeBones</translation>
    </message>
    <message>
        <source>Tracker</source>
        <translation>Tracker</translation>
    </message>
    <message>
        <source>SensorRaw</source>
        <translation>SensorRaw</translation>
    </message>
    <message>
        <source>网卡配置</source>
        <translation>Network Adapters</translation>
    </message>
    <message>
        <source>运行环境检测</source>
        <translation>Environment Check</translation>
    </message>
    <message>
        <source>网络设备连接向导</source>
        <translation>Network Connection Wizard</translation>
    </message>
    <message>
        <source>选项(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>身体+手指</source>
        <translation>Body + Fingers</translation>
    </message>
    <message>
        <source>手指</source>
        <translation>Fingers</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>日本語</source>
        <translation>日本語</translation>
    </message>
    <message>
        <source>默认布局(&amp;R)</source>
        <translation>Default Layout</translation>
    </message>
    <message>
        <source>默认布局(R)</source>
        <translation>Default layout (R)</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>设备列表(&amp;N)</source>
        <translation>Device List</translation>
    </message>
    <message>
        <source>导航栏(M)</source>
        <translation>Device list (M)</translation>
    </message>
    <message>
        <source>F6</source>
        <translation>F6</translation>
    </message>
    <message>
        <source>F7</source>
        <translation>F7</translation>
    </message>
    <message>
        <source>时间轴(&amp;T)</source>
        <translation>&amp;Timeline</translation>
    </message>
    <message>
        <source>时间轴(T)</source>
        <translation>Timeline (T)</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>绘图区</source>
        <translation>Plots</translation>
    </message>
    <message>
        <source>RealSense3D(&amp;F)</source>
        <translation>RealSense3D(&amp;F)</translation>
    </message>
    <message>
        <source>RealSense3D(F)</source>
        <translation>RealSense3D(F)</translation>
    </message>
    <message>
        <source>相机录制</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>运动学</source>
        <translation>Kinematics</translation>
    </message>
    <message>
        <source>接触点编辑</source>
        <translation>Contact Point Editing</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>离线手册(&amp;G)</source>
        <translation>Offline Manual</translation>
    </message>
    <message>
        <source>优酷自频道</source>
        <translation>Youku Channel</translation>
    </message>
    <message>
        <source>YouTube</source>
        <translation>YouTube</translation>
    </message>
    <message>
        <source>固件升级(&amp;U)</source>
        <translation>Firmware &amp;Update</translation>
    </message>
    <message>
        <source>Alt+U</source>
        <translation>Alt+U</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>System Information</translation>
    </message>
    <message>
        <source>关于软件(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>F12</source>
        <translation>F12</translation>
    </message>
    <message>
        <source>DlgDebug</source>
        <translation>DlgDebug</translation>
    </message>
    <message>
        <source>校准(&amp;S)</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>运动轨迹(&amp;T)</source>
        <translation>&amp;Trajectory</translation>
    </message>
    <message>
        <source>保存修改帧数据</source>
        <translation>Save Edited Frames</translation>
    </message>
    <message>
        <source>更新说明</source>
        <translation>Release Notes</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Online Help</translation>
    </message>
    <message>
        <source>离线教程</source>
        <translation>Offline Tutorials</translation>
    </message>
    <message>
        <source>官方地址</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>官方博客</source>
        <translation>Blog</translation>
    </message>
    <message>
        <source>离线手册</source>
        <translation>Offline Manual</translation>
    </message>
    <message>
        <source>在线手册</source>
        <translation>Online Manual</translation>
    </message>
    <message>
        <source>欢迎使用</source>
        <translation>Welcome</translation>
    </message>
    <message>
        <source>数据手套</source>
        <translation>Data Glove</translation>
    </message>
    <message>
        <source>姿态校准(&amp;A)</source>
        <translation>Pose C&amp;alibration</translation>
    </message>
    <message>
        <source>姿态校准</source>
        <translation>Pose Calibration</translation>
    </message>
    <message>
        <source>数据文件</source>
        <translation>Takes</translation>
    </message>
    <message>
        <source>最近的录制(&amp;T)</source>
        <translation>Recent &amp;Takes</translation>
    </message>
    <message>
        <source>快捷键(&amp;K)</source>
        <translation>&amp;Keyboard Keys</translation>
    </message>
    <message>
        <source>入门(&amp;S)</source>
        <translation>&amp;Getting Started</translation>
    </message>
</context>
<context>
    <name>MovieForOpenCV</name>
    <message>
        <source>视频文件不存在！</source>
        <translation>The video file does not exist!</translation>
    </message>
    <message>
        <source>加载视频文件...!</source>
        <translation>Loading the video file...</translation>
    </message>
    <message>
        <source>打开视频文件失败!</source>
        <translation>Opening the video file failed!</translation>
    </message>
    <message>
        <source>回放模式/640x480/30fps</source>
        <translation>Replay mode/640x480/30fps</translation>
    </message>
</context>
<context>
    <name>NetCardConfigDlg</name>
    <message>
        <source>网卡配置</source>
        <translation>Network Adapters</translation>
    </message>
    <message>
        <source>无线</source>
        <translation>Wireless</translation>
    </message>
    <message>
        <source>有线</source>
        <translation>Wired</translation>
    </message>
    <message>
        <source>网卡</source>
        <translation>Adapter</translation>
    </message>
    <message>
        <source>描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>IPv4</source>
        <translation>IPv4</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>本次运行不使用网卡（模拟路由器或抓包文件），以下数据源只读。</source>
        <translation>This run uses no network adapter (simulated router or capture file); the data sources below are read-only.</translation>
    </message>
    <message>
        <source>已打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>未打开</source>
        <translation>Not open</translation>
    </message>
    <message>
        <source>网卡配置文件 %1 无法读取（%2），当前未绑定任何网卡。</source>
        <translation>The adapter file %1 cannot be read (%2); no adapter is bound now.</translation>
    </message>
    <message>
        <source>勾选用于接收动捕数据的网卡，确定后立即生效。</source>
        <translation>Check the adapters that receive motion capture data; OK applies the choice at once.</translation>
    </message>
    <message>
        <source>无法列出网卡：%1</source>
        <translation>Cannot list the network adapters: %1</translation>
    </message>
    <message>
        <source>缺失</source>
        <translation>Missing</translation>
    </message>
    <message>
        <source>已启用</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>未启用</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>NetTrackerPosAtt</name>
    <message>
        <source>VR 追踪器端口 %1 (UDP) 无法绑定</source>
        <translation>VR tracker port %1 (UDP) cannot be bound</translation>
    </message>
    <message>
        <source>端口 %1 继续接收追踪器数据。</source>
        <translation>Port %1 keeps receiving tracker data.</translation>
    </message>
    <message>
        <source>不接收追踪器数据；动作捕捉、显示和数据流继续。</source>
        <translation>No tracker data is received; capture, the view and the stream carry on.</translation>
    </message>
    <message>
        <source>关闭占用该端口的程序（也可能是另一位用户运行的本程序）后重新启动本程序，或在 选项 → 命令接收 中更改“定位协议接收端口”。</source>
        <translation>Close the program that holds the port (it may be this program run by another user) and restart this one, or change “Positioning protocol port” under Options → Command Input.</translation>
    </message>
</context>
<context>
    <name>OffsetSettingControl</name>
    <message>
        <source>OffsetSettingControl</source>
        <translation>OffsetSettingControl</translation>
    </message>
    <message>
        <source>0.00</source>
        <translation>0.00</translation>
    </message>
</context>
<context>
    <name>PackageFileDlg</name>
    <message>
        <source>打包文件</source>
        <translation>Package Files</translation>
    </message>
    <message>
        <source>保存路径：</source>
        <translation>Save to:</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>包含文件：</source>
        <translation>Include files:</translation>
    </message>
    <message>
        <source>RAW</source>
        <translation>RAW</translation>
    </message>
    <message>
        <source>TRE</source>
        <translation>TRE</translation>
    </message>
    <message>
        <source>CSV</source>
        <translation>CSV</translation>
    </message>
    <message>
        <source>AVI</source>
        <translation>AVI</translation>
    </message>
    <message>
        <source>打包</source>
        <translation>Package</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>打包失败：%1</source>
        <translation>Packaging failed: %1</translation>
    </message>
    <message>
        <source>这个录制文件没有 %1 文件，不会打包。</source>
        <translation>This take has no %1 file; it is not packed.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>请选择保存路径。</source>
        <translation>Choose where to save the archive.</translation>
    </message>
    <message>
        <source>请至少勾选一种文件。</source>
        <translation>Tick at least one kind of file.</translation>
    </message>
    <message>
        <source>没有可打包的文件。</source>
        <translation>There is no file to pack.</translation>
    </message>
</context>
<context>
    <name>PlatformUtils</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>错误：Kinovara运行目录中包含中文，请重新安装软件到英文目录。</source>
        <translation>Error: the Kinovara folder contains Chinese characters; please reinstall the software in a folder with a Latin name.</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>PlotAreaMgr</name>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>没有数据源提供气压值，此图不会有数据。</source>
        <translation>No source provides air pressure values; this chart stays empty.</translation>
    </message>
    <message>
        <source>没有数据源提供追踪器位置，此图不会有数据。</source>
        <translation>No source provides tracker positions; this chart stays empty.</translation>
    </message>
    <message>
        <source>从运动学面板或设备列表把一项拖到这里，即可绘制它的曲线</source>
        <translation>Drag an item from the kinematics panel or the device list here to plot it</translation>
    </message>
    <message>
        <source>纵轴随数据缩放</source>
        <translation>Scale to the Data</translation>
    </message>
</context>
<context>
    <name>PlotShowerDock</name>
    <message>
        <source>制图</source>
        <translation>Plots</translation>
    </message>
    <message>
        <source>布局：</source>
        <translation>Layout:</translation>
    </message>
    <message>
        <source>1x1 单窗口</source>
        <translation>1x1 single plot</translation>
    </message>
    <message>
        <source>1x2 水平排列</source>
        <translation>1x2 side by side</translation>
    </message>
    <message>
        <source>2x1 竖直排列</source>
        <translation>2x1 stacked</translation>
    </message>
    <message>
        <source>2x2 网格排列</source>
        <translation>2x2 grid</translation>
    </message>
    <message>
        <source>4x1 竖直排列</source>
        <translation>4x1 stacked</translation>
    </message>
    <message>
        <source>旋转顺序：</source>
        <translation>Rotation order:</translation>
    </message>
    <message>
        <source>游标吸附</source>
        <translation>Snap cursor</translation>
    </message>
    <message>
        <source>当前时间：</source>
        <translation>Current time:</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
</context>
<context>
    <name>PlotText</name>
    <message>
        <source>状态</source>
        <translation>Condition</translation>
    </message>
    <message>
        <source>相位</source>
        <translation>Phase</translation>
    </message>
    <message>
        <source>加速度/g</source>
        <translation>Accel/g</translation>
    </message>
    <message>
        <source>线加速度/g</source>
        <translation>LAccel/g</translation>
    </message>
    <message>
        <source>角速度/(°/s)</source>
        <translation>Gyro/(°/s)</translation>
    </message>
    <message>
        <source>四元数</source>
        <translation>Quaternion</translation>
    </message>
    <message>
        <source>磁场/Gauss</source>
        <translation>Mag/Gauss</translation>
    </message>
    <message>
        <source>横滚 </source>
        <translation>Roll </translation>
    </message>
    <message>
        <source>俯仰 </source>
        <translation>Pitch </translation>
    </message>
    <message>
        <source>航向 </source>
        <translation>Yaw </translation>
    </message>
    <message>
        <source>欧拉角/°</source>
        <translation>Euler/°</translation>
    </message>
    <message>
        <source>角度 </source>
        <translation>Angle </translation>
    </message>
    <message>
        <source>骨骼向量角/°</source>
        <translation>Skeleton Vector Angle/°</translation>
    </message>
    <message>
        <source>位置/m</source>
        <translation>Location/m</translation>
    </message>
    <message>
        <source>重心/m</source>
        <translation>Center of Mass/m</translation>
    </message>
    <message>
        <source>弯曲</source>
        <translation>Bend</translation>
    </message>
    <message>
        <source>气压/Pa</source>
        <translation>Pressure/Pa</translation>
    </message>
    <message>
        <source>足部状态</source>
        <translation>FootCondition</translation>
    </message>
    <message>
        <source>足部相位</source>
        <translation>FootPhase</translation>
    </message>
    <message>
        <source>状态/相位</source>
        <translation>Condition/Phase</translation>
    </message>
    <message>
        <source>速度 m/s</source>
        <translation>Velocity m/s</translation>
    </message>
    <message>
        <source>距离 m</source>
        <translation>Distance m</translation>
    </message>
    <message>
        <source>前屈后伸</source>
        <translation>Bend forward and extend back</translation>
    </message>
    <message>
        <source>左右侧屈 </source>
        <translation>Left and right side corner </translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotating</translation>
    </message>
    <message>
        <source>角度/°</source>
        <translation>Degree</translation>
    </message>
    <message>
        <source>状态: </source>
        <translation>Condition: </translation>
    </message>
    <message>
        <source>相位: </source>
        <translation>Phase: </translation>
    </message>
    <message>
        <source>前屈后伸 </source>
        <translation>Bend forward and extend back </translation>
    </message>
    <message>
        <source>旋转 </source>
        <translation>Rotating </translation>
    </message>
    <message>
        <source>无演员/无数据源</source>
        <translation>NoActor/NoSource</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>操作成功</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>Writing failed</translation>
    </message>
    <message>
        <source>不合法的骨骼长度</source>
        <translation>Invalid bone lengths</translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation>Reading failed</translation>
    </message>
    <message>
        <source>回放模式/640x480/30fps</source>
        <translation>Replay mode/640x480/30fps</translation>
    </message>
    <message>
        <source>录像模式/640x480/30fps</source>
        <translation>Recording mode/640x480/30fps</translation>
    </message>
    <message>
        <source>未选择</source>
        <translation>None selected</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>回放模式</source>
        <translation>Replay Mode</translation>
    </message>
    <message>
        <source>实时模式</source>
        <translation>Live Mode</translation>
    </message>
    <message>
        <source>系统信息</source>
        <translation>System Information</translation>
    </message>
    <message>
        <source>运行环境检测</source>
        <translation>Environment Check</translation>
    </message>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>无法将 %1 重命名为 %2</source>
        <translation>Cannot rename %1 to %2</translation>
    </message>
    <message>
        <source>文件名不能为空</source>
        <translation>The file name cannot be empty.</translation>
    </message>
    <message>
        <source>文件名不合法</source>
        <translation>The file name is not valid.</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>The file does not exist: %1</translation>
    </message>
    <message>
        <source>当前文件夹下已存在同名文件</source>
        <translation>A file of that name already exists in this folder.</translation>
    </message>
    <message>
        <source>源文件与目标文件相同：%1</source>
        <translation>The source and the destination are the same file: %1</translation>
    </message>
    <message>
        <source>无法复制文件：%1</source>
        <translation>Cannot copy the file: %1</translation>
    </message>
    <message>
        <source>没有要打包的文件</source>
        <translation>There are no files to package.</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法创建压缩包：%1</source>
        <translation>Cannot create the archive: %1</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>打包时文件被修改：%1</source>
        <translation>A file changed while it was being packaged: %1</translation>
    </message>
    <message>
        <source>无法完成压缩包：%1</source>
        <translation>Cannot complete the archive: %1</translation>
    </message>
    <message>
        <source>无法写入 %1</source>
        <translation>Cannot write %1</translation>
    </message>
    <message>
        <source>选择一个配置文件</source>
        <translation>Choose a bone length file</translation>
    </message>
    <message>
        <source>骨骼长度数据另存为：</source>
        <translation>Save the bone lengths as:</translation>
    </message>
    <message>
        <source>不存在动画模型</source>
        <translation>There is no actor.</translation>
    </message>
    <message>
        <source>请先停止录制，再执行校准操作!</source>
        <translation>Stop recording before you calibrate!</translation>
    </message>
    <message>
        <source>请选择模型列表中的模型后，再执行校准操作!</source>
        <translation>Select an actor in the list before you calibrate!</translation>
    </message>
    <message>
        <source>请至少选中一种校准类型!</source>
        <translation>Select at least one kind of calibration!</translation>
    </message>
    <message>
        <source>请先进行全身校准，再进行手臂校准!</source>
        <translation>Calibrate the whole body before the arms!</translation>
    </message>
    <message>
        <source>正在校准中，请等待校准执行完成!</source>
        <translation>A calibration is running; please wait until it has finished!</translation>
    </message>
    <message>
        <source>校准中...</source>
        <translation>Calibrating...</translation>
    </message>
    <message>
        <source>未进入校准节点：</source>
        <translation>Nodes not in calibration: </translation>
    </message>
    <message>
        <source>受干扰节点：</source>
        <translation>Disturbed nodes: </translation>
    </message>
    <message>
        <source>校准失败节点：</source>
        <translation>Nodes that failed calibration: </translation>
    </message>
    <message>
        <source>已校准（校准时存在异常节点）</source>
        <translation>Calibrated (some nodes were abnormal during calibration)</translation>
    </message>
    <message>
        <source>已校准</source>
        <translation>Calibrated</translation>
    </message>
    <message>
        <source>未校准</source>
        <translation>Not calibrated</translation>
    </message>
    <message>
        <source>显示%1</source>
        <translation>Show %1</translation>
    </message>
    <message>
        <source>骨骼欧拉角(Global)</source>
        <translation>Bone Euler angles (Global)</translation>
    </message>
    <message>
        <source>关节位移(Global)</source>
        <translation>Joint Positions (Global)</translation>
    </message>
    <message>
        <source>右手指骨骼欧拉角(Global)</source>
        <translation>Right Finger Bone Euler Angles (Global)</translation>
    </message>
    <message>
        <source>左手指骨骼欧拉角(Global)</source>
        <translation>Left Finger Bone Euler Angles (Global)</translation>
    </message>
    <message>
        <source>右手指关节欧拉角(Global)</source>
        <translation>Right Finger Joint Euler Angles (Global)</translation>
    </message>
    <message>
        <source>左手指关节欧拉角(Global)</source>
        <translation>Left Finger Joint Euler Angles (Global)</translation>
    </message>
    <message>
        <source>关节欧拉角(Local)</source>
        <translation>Joint Euler angles (Local)</translation>
    </message>
    <message>
        <source>关节向量角</source>
        <translation>Joint Vector Angles</translation>
    </message>
    <message>
        <source>人体重心位移(Global)</source>
        <translation>Center of Gravity Position (Global)</translation>
    </message>
    <message>
        <source>传感器相对旋转角</source>
        <translation>Sensor Relative Rotation</translation>
    </message>
    <message>
        <source>加速度</source>
        <translation>Acceleration</translation>
    </message>
    <message>
        <source>线性加速度</source>
        <translation>Linear Acceleration</translation>
    </message>
    <message>
        <source>角速度</source>
        <translation>Angular Velocity</translation>
    </message>
    <message>
        <source>磁力值</source>
        <translation>Magnetic Field</translation>
    </message>
    <message>
        <source>四元数</source>
        <translation>Quaternion</translation>
    </message>
    <message>
        <source>欧拉角</source>
        <translation>Euler Angles</translation>
    </message>
    <message>
        <source>气压</source>
        <translation>Air Pressure</translation>
    </message>
    <message>
        <source>显示角度</source>
        <translation>Show Angles</translation>
    </message>
    <message>
        <source>显示位置</source>
        <translation>Show Positions</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>对语言设置的更改只有在环境重新启动后才能生效，是否继续？</source>
        <translation>A change of language takes effect only after the program restarts. Continue?</translation>
    </message>
    <message>
        <source>对捕捉模式设置的更改只有在环境重新启动后才能生效，是否继续？</source>
        <translation>A change of capture mode takes effect only after the program restarts. Continue?</translation>
    </message>
    <message>
        <source>远程控制端口无法绑定</source>
        <translation>The remote-control port cannot be bound</translation>
    </message>
    <message>
        <source>窗口中的录制照常进行。</source>
        <translation>Recording from the window works as before.</translation>
    </message>
    <message>
        <source>在 设置 → 选项 → 远程控制 中选择另一个端口。</source>
        <translation>Choose another port under Settings → Options → Remote control.</translation>
    </message>
    <message>
        <source>无法将文件移到回收站：%1</source>
        <translation>Cannot move the file to the trash: %1</translation>
    </message>
    <message>
        <source>无法将关联文件移到回收站：%1</source>
        <translation>Cannot move companion files to the trash: %1</translation>
    </message>
    <message>
        <source>录制结束，未保存录制文件</source>
        <translation>Recording ended; no take was saved</translation>
    </message>
    <message>
        <source>录制已保存：%1</source>
        <translation>Take saved: %1</translation>
    </message>
    <message>
        <source>（%1 个录制文件没有录下任何帧，未保留）</source>
        <translation>(%1 takes without any frame were not kept)</translation>
    </message>
</context>
<context>
    <name>RemotePort</name>
    <message>
        <source>端口 %1 (UDP) 无法绑定：%2</source>
        <translation>Port %1 (UDP) cannot be bound: %2</translation>
    </message>
</context>
<context>
    <name>RemoteRecording</name>
    <message>
        <source>倒计时已取消，未开始录制</source>
        <translation>Count-down cancelled; recording not started</translation>
    </message>
    <message>
        <source>远程开始录制（%1）：%2 秒后开始</source>
        <translation>Remote start (%1): recording in %2 s</translation>
    </message>
    <message>
        <source>远程开始录制（%1）</source>
        <translation>Remote start (%1)</translation>
    </message>
    <message>
        <source>远程开始录制（%1）：%2</source>
        <translation>Remote start (%1): %2</translation>
    </message>
    <message>
        <source>远程取消倒计时（%1）</source>
        <translation>Remote cancel of the count-down (%1)</translation>
    </message>
    <message>
        <source>远程结束录制（%1）</source>
        <translation>Remote stop (%1)</translation>
    </message>
    <message>
        <source>远程开始录制（%1）未能开始：%2</source>
        <translation>Remote start of recording (%1) did not start: %2</translation>
    </message>
    <message>
        <source>远程结束录制（%1）：%2</source>
        <translation>Remote stop of recording (%1): %2</translation>
    </message>
    <message>
        <source>倒计时结束，录制未能开始：%1</source>
        <translation>The count-down ended but recording did not start: %1</translation>
    </message>
</context>
<context>
    <name>RemoteSettingsPage</name>
    <message>
        <source>其他程序（摄像机、录音、光学捕捉系统）可通过 OSC 或 XML 触发报文（UDP）开始和结束录制；录制在窗口中开始或结束时，触发报文发往下列目标。</source>
        <translation>Other programs (cameras, audio, optical capture systems) can start and stop recording with OSC or XML trigger datagrams (UDP); when recording starts or stops in the window, trigger datagrams go to the targets below.</translation>
    </message>
    <message>
        <source>允许远程控制录制</source>
        <translation>Allow remote control of recording</translation>
    </message>
    <message>
        <source>OSC 端口：</source>
        <translation>OSC port:</translation>
    </message>
    <message>
        <source>XML 触发接收端口：</source>
        <translation>XML trigger port:</translation>
    </message>
    <message>
        <source>不接收</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>XML 触发目标：</source>
        <translation>XML trigger targets:</translation>
    </message>
    <message>
        <source>IPv4 地址:端口，多个目标以分号分隔。</source>
        <translation>IPv4 address:port; separate several targets with semicolons.</translation>
    </message>
    <message>
        <source>录制前倒计时：</source>
        <translation>Count-down before recording:</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>XML 触发目标“%1”无效：应写作 IPv4 地址:端口。</source>
        <translation>XML trigger target &quot;%1&quot; is not valid: write it as IPv4 address:port.</translation>
    </message>
    <message>
        <source>也接收其他计算机的请求</source>
        <translation>Also accept requests from other computers</translation>
    </message>
</context>
<context>
    <name>RouterParaPage</name>
    <message>
        <source>请选择信道和MAC地址。</source>
        <translation>Please choose a channel and a MAC address.</translation>
    </message>
</context>
<context>
    <name>SameFileCopyToTipsDlg</name>
    <message>
        <source>文件选项</source>
        <translation>File Options</translation>
    </message>
    <message>
        <source>同名文件：</source>
        <translation>Existing file: </translation>
    </message>
    <message>
        <source>操作选项</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>覆盖（如果存在TRE/.avi/.csv等关联文件，将一并覆盖。）</source>
        <translation>Overwrite (related files such as TRE/.avi/.csv are overwritten too)</translation>
    </message>
    <message>
        <source>重命名（使用新的名称）</source>
        <translation>Rename (use a new name)</translation>
    </message>
    <message>
        <source>新文件名称：</source>
        <translation>New file name:</translation>
    </message>
    <message>
        <source>.RAW</source>
        <translation>.RAW</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>SceneExportDialog</name>
    <message>
        <source>场景中的录制文件（同一次录制的文件已一并勾选）：</source>
        <translation>Takes in the scene (the takes of the same recording are ticked with them):</translation>
    </message>
    <message>
        <source>格式：</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>文件：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>只导出所有演员都在录制的时间</source>
        <translation>Export only the time every actor was recorded</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>请至少勾选一个录制文件。</source>
        <translation>Tick at least one take.</translation>
    </message>
    <message>
        <source>请选择一个已存在的文件夹中的文件。</source>
        <translation>Choose a file in a folder that exists.</translation>
    </message>
</context>
<context>
    <name>SettingsFileCheck</name>
    <message>
        <source>设置文件 %1 有损坏的内容</source>
        <translation>The settings file %1 had damaged contents</translation>
    </message>
    <message>
        <source>%1 = “%2” 不可用，改用默认值 %3</source>
        <translation>%1 = &quot;%2&quot; is not possible; the default %3 is used</translation>
    </message>
    <message>
        <source>其余设置照常使用；设置文件已按上述改写。</source>
        <translation>The other settings are used as they are; the settings file was rewritten as described.</translation>
    </message>
    <message>
        <source>其余设置照常使用；设置文件未能改写（%1）。</source>
        <translation>The other settings are used as they are; the settings file could not be rewritten (%1).</translation>
    </message>
    <message>
        <source>在“选项”中检查上述设置。</source>
        <translation>Check these settings in Options.</translation>
    </message>
    <message>
        <source>原文件已保留为 %1；在“选项”中检查上述设置。</source>
        <translation>The old file was kept as %1; check these settings in Options.</translation>
    </message>
    <message>
        <source>它是一个文件夹</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>它是一个链接，指向不存在的 %1</source>
        <translation>it is a link to %1, which does not exist</translation>
    </message>
    <message>
        <source>它不是普通文件</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>无法读取（%1）</source>
        <translation>cannot be read (%1)</translation>
    </message>
    <message>
        <source>设置文件 %1 无法使用</source>
        <translation>Settings file %1 cannot be used</translation>
    </message>
    <message>
        <source>本次运行使用默认设置（端口 5001–5003，远程控制关闭，录制文件夹为默认文件夹）；在“选项”中所做的更改不会被保存。</source>
        <translation>This run uses the default settings (ports 5001–5003, remote control off, the default take folder); changes made in the options are not saved.</translation>
    </message>
    <message>
        <source>本次运行使用该文件各项的默认值；所做的更改不会被保存。</source>
        <translation>This run uses the defaults of this file&apos;s settings; changes are not saved.</translation>
    </message>
    <message>
        <source>删除或改正 %1，然后重新启动程序。</source>
        <translation>Remove or correct %1, then start the program again.</translation>
    </message>
    <message>
        <source>第 %1 行</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>无法读取、已删去的行：%1</source>
        <translation>unreadable lines removed: %1</translation>
    </message>
    <message>
        <source>%1 不是 UTF-8 文本，已按本地编码读取并改写为 UTF-8</source>
        <translation>%1 was not UTF-8 text: read in the local encoding and written again as UTF-8</translation>
    </message>
</context>
<context>
    <name>StandInCalibrationPanel</name>
    <message>
        <source>未选择</source>
        <translation>None selected</translation>
    </message>
    <message>
        <source>回到原点</source>
        <translation>Back to Origin</translation>
    </message>
    <message>
        <source>此版本尚未提供校准面板，无法校准。</source>
        <translation>This version has no calibration panel; calibration is not available.</translation>
    </message>
    <message>
        <source>左手伸展</source>
        <translation>Left hand spread</translation>
    </message>
    <message>
        <source>右手伸展</source>
        <translation>Right hand spread</translation>
    </message>
    <message>
        <source>左手握拳</source>
        <translation>Left hand fist</translation>
    </message>
    <message>
        <source>右手握拳</source>
        <translation>Right hand fist</translation>
    </message>
    <message>
        <source>左拇指X</source>
        <translation>Left thumb X</translation>
    </message>
    <message>
        <source>左拇指Y</source>
        <translation>Left thumb Y</translation>
    </message>
    <message>
        <source>左拇指Z</source>
        <translation>Left thumb Z</translation>
    </message>
    <message>
        <source>右拇指X</source>
        <translation>Right thumb X</translation>
    </message>
    <message>
        <source>右拇指Y</source>
        <translation>Right thumb Y</translation>
    </message>
    <message>
        <source>右拇指Z</source>
        <translation>Right thumb Z</translation>
    </message>
</context>
<context>
    <name>StandPosSequence</name>
    <message>
        <source>Z姿势：站直，双手叉腰</source>
        <translation>Z-Pose: stand upright, hands on your hips</translation>
    </message>
    <message>
        <source>I姿势：站直，双臂伸直贴在身体两侧</source>
        <translation>I-Pose: stand upright, arms straight down at your sides</translation>
    </message>
    <message>
        <source>T姿势：双臂向两侧平举，与肩同高</source>
        <translation>T-Pose: arms out to the sides at shoulder height</translation>
    </message>
    <message>
        <source>S姿势：双臂向上斜举</source>
        <translation>S-Pose: arms raised up and outwards</translation>
    </message>
    <message>
        <source>手部姿势 %1/3：双手保持不动</source>
        <translation>Hand pose %1/3: hold both hands still</translation>
    </message>
    <message>
        <source>%1 秒后 · %2</source>
        <translation>In %1 s · %2</translation>
    </message>
</context>
<context>
    <name>StandPosWidget</name>
    <message>
        <source>StandPosWidget</source>
        <translation>StandPosWidget</translation>
    </message>
    <message>
        <source>未选择</source>
        <translation>None selected</translation>
    </message>
    <message>
        <source>未校准</source>
        <translation>Not calibrated</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>手臂</source>
        <translation>Arms</translation>
    </message>
    <message>
        <source>手指</source>
        <translation>Fingers</translation>
    </message>
    <message>
        <source>开始校准</source>
        <translation>Start Calibration</translation>
    </message>
    <message>
        <source>开始 步态校准</source>
        <translation>Start Gait Calibration</translation>
    </message>
    <message>
        <source>B_HandStatnard</source>
        <translation>B_HandStatnard</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>追踪器配置</source>
        <translation>Tracker Configuration</translation>
    </message>
    <message>
        <source>方向角设置：</source>
        <translation>Heading:</translation>
    </message>
    <message>
        <source>0.0°</source>
        <translation>0.0°</translation>
    </message>
    <message>
        <source>Tracker序列号：</source>
        <translation>Tracker serial number:</translation>
    </message>
    <message>
        <source>LHR-XXXXXXXX</source>
        <translation>LHR-XXXXXXXX</translation>
    </message>
    <message>
        <source>重新绑定</source>
        <translation>Rebind</translation>
    </message>
    <message>
        <source>Vive监视器</source>
        <translation>Vive Monitor</translation>
    </message>
    <message>
        <source>锁定胯部位置</source>
        <translation>Lock hips position</translation>
    </message>
    <message>
        <source>回到原点</source>
        <translation>Back to Origin</translation>
    </message>
    <message>
        <source>骨骼长度</source>
        <translation>Bone Lengths</translation>
    </message>
    <message>
        <source>捕捉模式：</source>
        <translation>Capture mode:</translation>
    </message>
    <message>
        <source>参考地平面</source>
        <translation>Floor reference</translation>
    </message>
    <message>
        <source>参考人体胯部</source>
        <translation>Hips reference</translation>
    </message>
    <message>
        <source>参考HTC Tracker</source>
        <translation>HTC Tracker reference</translation>
    </message>
    <message>
        <source>身体侧倾角度值设定（0°~ 10°）：</source>
        <translation>Body side tilt (0°–10°):</translation>
    </message>
    <message>
        <source>无线频道：</source>
        <translation>Wireless channel:</translation>
    </message>
    <message>
        <source>数据手套</source>
        <translation>Data Glove</translation>
    </message>
    <message>
        <source>伸展指间角度</source>
        <translation>Spread finger angle</translation>
    </message>
    <message>
        <source>0°</source>
        <translation>0°</translation>
    </message>
    <message>
        <source>握拳指间角度</source>
        <translation>Fist finger angle</translation>
    </message>
    <message>
        <source>双手保持相同设定</source>
        <translation>Same settings for both hands</translation>
    </message>
    <message>
        <source>拇指角度</source>
        <translation>Thumb angle</translation>
    </message>
    <message>
        <source>校准状态：</source>
        <translation>Calibration status:</translation>
    </message>
    <message>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <source>停止 步态校准</source>
        <translation>Stop Gait Calibration</translation>
    </message>
    <message>
        <source>校准</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>手势%1</source>
        <translation>Hand %1</translation>
    </message>
    <message>
        <source>只校准手指：需要在线的数据手套，按提示依次做三个手势</source>
        <translation>Calibrate the fingers only: needs a data glove online; make the three hand poses as shown</translation>
    </message>
    <message>
        <source>手指校准</source>
        <translation>Calibrate Fingers</translation>
    </message>
</context>
<context>
    <name>StatusBarWidget</name>
    <message>
        <source>StatusBarWidget</source>
        <translation>StatusBarWidget</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Left Data Glove</source>
        <translation>Left Data Glove</translation>
    </message>
    <message>
        <source>Right Data Glove</source>
        <translation>Right Data Glove</translation>
    </message>
    <message>
        <source>Router Connected</source>
        <translation>Router Connected</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Unpaired Sensor</source>
        <translation>Unpaired Sensor</translation>
    </message>
    <message>
        <source>Vive Tracker</source>
        <translation>Vive Tracker</translation>
    </message>
    <message>
        <source>|当前解算速率：</source>
        <translation>|Solving rate: </translation>
    </message>
    <message>
        <source>|帧计算:</source>
        <translation>|Frame solve: </translation>
    </message>
    <message>
        <source>毫秒|总帧数:</source>
        <translation> ms|Total frames: </translation>
    </message>
    <message>
        <source>|超时帧数:</source>
        <translation>|Late frames: </translation>
    </message>
    <message>
        <source>|3D刷新频率：</source>
        <translation>|3D refresh rate: </translation>
    </message>
</context>
<context>
    <name>TakeFileWriter</name>
    <message>
        <source>录制时文件被删除或替换</source>
        <translation>The file was removed or replaced while recording</translation>
    </message>
    <message>
        <source>录制时录制文件夹被删除，且无法重新创建</source>
        <translation>The take folder was deleted while recording and could not be made again</translation>
    </message>
    <message>
        <source>录制时录制文件夹 %1 被删除</source>
        <translation>The take folder %1 was deleted while recording</translation>
    </message>
    <message>
        <source>文件夹已重新创建，已录制的部分已保存到其中，录制继续</source>
        <translation>The folder was made again, what was recorded is kept in it, and recording goes on</translation>
    </message>
    <message>
        <source>录制继续；该录制的 CSV 输出已随文件夹删除。</source>
        <translation>Recording goes on; the take&apos;s CSV output was deleted with the folder.</translation>
    </message>
    <message>
        <source>录制期间请勿删除录制文件夹。</source>
        <translation>Do not delete the take folder while recording.</translation>
    </message>
    <message>
        <source>录制时录制文件夹 %1 被改名为 %2</source>
        <translation>Take folder %1 renamed to %2 while recording</translation>
    </message>
    <message>
        <source>正在录制的录制文件在改名后的文件夹中完整写完</source>
        <translation>the takes being recorded are finished whole in the renamed folder</translation>
    </message>
    <message>
        <source>录制继续；之后的录制写入设置的录制文件夹 %1。</source>
        <translation>Recording goes on; later takes go to the take folder of the settings, %1.</translation>
    </message>
    <message>
        <source>录制期间请勿改名或移动录制文件夹。</source>
        <translation>Do not rename or move the take folder while recording.</translation>
    </message>
</context>
<context>
    <name>TakeFiles</name>
    <message>
        <source>这是一个文件夹，不是录制文件：%1</source>
        <translation>This is a folder, not a take: %1</translation>
    </message>
    <message>
        <source>这不是一个普通文件：%1</source>
        <translation>This is not a regular file: %1</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>The file does not exist: %1</translation>
    </message>
</context>
<context>
    <name>TakeMarksTexts</name>
    <message>
        <source>套装 %1 无数据：%2 s 至 %3 s（%4 s），其间保持最后的姿态</source>
        <translation>No data from suit %1 from %2 s to %3 s (%4 s): the last pose is held there</translation>
    </message>
    <message>
        <source>另有 %1 次数据中断</source>
        <translation>and %1 more data outages</translation>
    </message>
</context>
<context>
    <name>TakeReader</name>
    <message>
        <source>未指定录制文件</source>
        <translation>No take file named</translation>
    </message>
    <message>
        <source>文件中没有一个完整的帧</source>
        <translation>not one complete frame</translation>
    </message>
    <message>
        <source>读取时文件被修改</source>
        <translation>changed while it was read</translation>
    </message>
    <message>
        <source>无法打开（%1）</source>
        <translation>cannot be opened (%1)</translation>
    </message>
    <message>
        <source>读取失败（%1）</source>
        <translation>read failed (%1)</translation>
    </message>
    <message>
        <source>文件尾之后有多余的数据</source>
        <translation>unexpected bytes after the trailer</translation>
    </message>
    <message>
        <source>第 %1 帧的长度无效（%2 字节）</source>
        <translation>frame %1 has an impossible length (%2 bytes)</translation>
    </message>
    <message>
        <source>第 %1 帧的时间戳不是数值</source>
        <translation>frame %1 has a time stamp that is not a number</translation>
    </message>
    <message>
        <source>骨骼长度块不完整</source>
        <translation>the bone-length block is incomplete</translation>
    </message>
    <message>
        <source>文件头不完整</source>
        <translation>the take header is incomplete</translation>
    </message>
    <message>
        <source>没有文件尾；恢复了 %1 个完整帧</source>
        <translation>no trailer; recovered %1 complete frames</translation>
    </message>
    <message>
        <source>第 %1 帧已损坏：帧在文件尾之前就结束了</source>
        <translation>frame %1 is damaged: the frames end before the trailer</translation>
    </message>
    <message>
        <source>文件尾记录了 %1 帧，文件中却有 %2 帧</source>
        <translation>the trailer counts %1 frames, the file holds %2</translation>
    </message>
    <message>
        <source>第 %1 帧已损坏：%2</source>
        <translation>frame %1 is corrupt: %2</translation>
    </message>
    <message>
        <source>文件太短，不是录制文件（%1 字节）</source>
        <translation>the file is too short to be a take (%1 bytes)</translation>
    </message>
    <message>
        <source>不是录制文件（文件标识不符）</source>
        <translation>not a take file (wrong magic)</translation>
    </message>
    <message>
        <source>文件头不完整（%1 / %2 字节）</source>
        <translation>the take header is incomplete (%1 of %2 bytes)</translation>
    </message>
    <message>
        <source>不支持的录制文件格式版本 %1</source>
        <translation>unsupported take format version %1</translation>
    </message>
    <message>
        <source>解算状态块的数量为负（%1，%2）</source>
        <translation>the solver state block has negative counts (%1, %2)</translation>
    </message>
    <message>
        <source>解算状态块（%1 个浮点数，%2 个布尔值）超出了文件末尾</source>
        <translation>the solver state block (%1 floats, %2 bools) runs past the end of the file</translation>
    </message>
    <message>
        <source>帧太短，容不下时间戳</source>
        <translation>frame too short for its time stamp</translation>
    </message>
    <message>
        <source>帧的时间戳不是数值</source>
        <translation>frame time stamp is not a number</translation>
    </message>
    <message>
        <source>帧在成员 %1 的数量之前就结束了</source>
        <translation>frame ends before the count of member %1</translation>
    </message>
    <message>
        <source>成员 %1 的数量 %2 超出了帧末尾</source>
        <translation>member %1 count %2 points past the end of the frame</translation>
    </message>
    <message>
        <source>帧的最后一个成员之后还有 %1 字节</source>
        <translation>frame has %1 bytes after its last member</translation>
    </message>
    <message>
        <source>录制文件“%1”：%2</source>
        <translation>Take file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>%1 帧的时间不晚于前一帧，未播放（第一个为第 %2 帧）</source>
        <translation>%1 frames whose time is not after the frame before were left out (the first is frame %2)</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>第 %1 帧的时间 %2 s 不在录制的时间范围内（0 s 至 %3 s）</source>
        <translation>frame %1&apos;s time %2 s lies outside the take (0 s to %3 s)</translation>
    </message>
    <message>
        <source>%1 帧中有 %2 帧的时间不晚于前一帧（从第 %3 帧起）</source>
        <translation>of %1 frames, %2 have a time not after the frame before (from frame %3)</translation>
    </message>
</context>
<context>
    <name>TimeLineDock</name>
    <message>
        <source>时间轴</source>
        <translation>Timeline</translation>
    </message>
    <message>
        <source>录制</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>s     </source>
        <translation>s     </translation>
    </message>
    <message>
        <source>正常播放</source>
        <translation>Normal playback</translation>
    </message>
    <message>
        <source>按帧拖动</source>
        <translation>Drag by frame</translation>
    </message>
    <message>
        <source>按帧播放</source>
        <translation>Play every frame</translation>
    </message>
    <message>
        <source>按帧拖动播放</source>
        <translation>Drag and play by frame</translation>
    </message>
    <message>
        <source>至文件开始</source>
        <translation>Go to start</translation>
    </message>
    <message>
        <source>|&lt;&lt;</source>
        <translation>|&lt;&lt;</translation>
    </message>
    <message>
        <source>上一帧</source>
        <translation>Previous frame</translation>
    </message>
    <message>
        <source>|&lt;</source>
        <translation>|&lt;</translation>
    </message>
    <message>
        <source>反向播放</source>
        <translation>Play backward</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>口</source>
        <translation>■</translation>
    </message>
    <message>
        <source>正向播放</source>
        <translation>Play forward</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>下一帧</source>
        <translation>Next frame</translation>
    </message>
    <message>
        <source>&gt;|</source>
        <translation>&gt;|</translation>
    </message>
    <message>
        <source>至文件结束</source>
        <translation>Go to end</translation>
    </message>
    <message>
        <source>&gt;&gt;|</source>
        <translation>&gt;&gt;|</translation>
    </message>
    <message>
        <source>循环播放</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>0.1X</source>
        <translation>0.1X</translation>
    </message>
    <message>
        <source>0.2X</source>
        <translation>0.2X</translation>
    </message>
    <message>
        <source>0.25X</source>
        <translation>0.25X</translation>
    </message>
    <message>
        <source>0.33X</source>
        <translation>0.33X</translation>
    </message>
    <message>
        <source>0.5X</source>
        <translation>0.5X</translation>
    </message>
    <message>
        <source>1X</source>
        <translation>1X</translation>
    </message>
    <message>
        <source>2X</source>
        <translation>2X</translation>
    </message>
    <message>
        <source>3X</source>
        <translation>3X</translation>
    </message>
    <message>
        <source>4X</source>
        <translation>4X</translation>
    </message>
    <message>
        <source>5X</source>
        <translation>5X</translation>
    </message>
    <message>
        <source>10X</source>
        <translation>10X</translation>
    </message>
    <message>
        <source>动作比对</source>
        <translation>Compare takes</translation>
    </message>
    <message>
        <source>自定义播放速度</source>
        <translation>Custom playback speed</translation>
    </message>
    <message>
        <source>自定义帧速率：</source>
        <translation>Custom frame rate:</translation>
    </message>
    <message>
        <source>没有可录制的演员：请先校准要录制的演员。</source>
        <translation>No actor can be recorded: calibrate the actors to record first.</translation>
    </message>
    <message>
        <source>帧</source>
        <translation>frames</translation>
    </message>
    <message>
        <source>%1：起始时间码 %2</source>
        <translation>%1: start timecode %2</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>起始时间码 %1</source>
        <translation>Start %1</translation>
    </message>
    <message>
        <source>播放头位置：整帧（双击可输入）</source>
        <translation>Play head position: whole frames (double-click to type)</translation>
    </message>
    <message>
        <source>播放头位置：帧的百分之一（双击可输入）</source>
        <translation>Play head position: hundredths of a frame (double-click to type)</translation>
    </message>
    <message>
        <source>时间轴起点（帧）</source>
        <translation>Timeline start (frame)</translation>
    </message>
    <message>
        <source>时间轴终点（帧）</source>
        <translation>Timeline end (frame)</translation>
    </message>
    <message>
        <source>将播放范围起点设在播放头</source>
        <translation>Set play range start at the play head</translation>
    </message>
    <message>
        <source>将播放范围终点设在播放头</source>
        <translation>Set play range end at the play head</translation>
    </message>
    <message>
        <source>播放范围恢复为整个标尺</source>
        <translation>Play range: the whole ruler again</translation>
    </message>
    <message>
        <source>右键：在播放头处设置播放范围的起点或终点</source>
        <translation>Right-click: set the play range start or end at the play head</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>播放头</source>
        <translation>Play head</translation>
    </message>
</context>
<context>
    <name>USBManager</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>usb环境不正确,请确认!</source>
        <translation>The USB environment is not correct; please check it!</translation>
    </message>
</context>
<context>
    <name>UdpSocket</name>
    <message>
        <source>数据流的发送端口无法绑定</source>
        <translation>The stream&apos;s sending socket cannot be bound</translation>
    </message>
    <message>
        <source>数据流（或VMC）目标 %1 无法送达</source>
        <translation>Stream (or VMC) target %1 cannot be reached</translation>
    </message>
    <message>
        <source>实时显示、录制和其他目标继续；之后的帧仍发往该目标。</source>
        <translation>The live view, recording and the other targets carry on; later frames are still sent to this target.</translation>
    </message>
    <message>
        <source>检查该目标的地址和网络连接，以及接收程序是否在运行。</source>
        <translation>Check the target&apos;s address, the network and whether the receiving program runs.</translation>
    </message>
    <message>
        <source>校准命令端口 %1 (UDP) 无法绑定</source>
        <translation>Calibration command port %1 (UDP) cannot be bound</translation>
    </message>
    <message>
        <source>端口 %1 继续接收校准命令；数据流照常发送。</source>
        <translation>Port %1 keeps receiving calibration commands; the stream is sent as before.</translation>
    </message>
    <message>
        <source>不接收校准命令；数据流照常发送。</source>
        <translation>No calibration command is received; the stream is sent as before.</translation>
    </message>
    <message>
        <source>关闭占用该端口的程序（也可能是另一位用户运行的本程序）后重新启动本程序，或在 选项 → 命令接收 中更改“指令协议接收端口”。</source>
        <translation>Close the program that holds the port (it may be this program run by another user) and restart this one, or change “Command protocol port” under Options → Command Input.</translation>
    </message>
</context>
<context>
    <name>UpdateNodeDialog</name>
    <message>
        <source>固件升级</source>
        <translation>Firmware Update</translation>
    </message>
    <message>
        <source>传感器</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>选择类型</source>
        <translation>Select Type</translation>
    </message>
    <message>
        <source>暂无更新</source>
        <translation>No update available</translation>
    </message>
    <message>
        <source>文件：</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>开始更新</source>
        <translation>Start Update</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>7</source>
        <translation>7</translation>
    </message>
    <message>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>11</source>
        <translation>11</translation>
    </message>
    <message>
        <source>12</source>
        <translation>12</translation>
    </message>
    <message>
        <source>13</source>
        <translation>13</translation>
    </message>
    <message>
        <source>14</source>
        <translation>14</translation>
    </message>
    <message>
        <source>15</source>
        <translation>15</translation>
    </message>
    <message>
        <source>16</source>
        <translation>16</translation>
    </message>
    <message>
        <source>17</source>
        <translation>17</translation>
    </message>
    <message>
        <source>身体部位</source>
        <translation>Body Part</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware Version</translation>
    </message>
    <message>
        <source>更新状态</source>
        <translation>Update Status</translation>
    </message>
    <message>
        <source>路由器</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>路由器A</source>
        <translation>Router A</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>MRTKDPU-293r4686003e</source>
        <translation>MRTKDPU-293r4686003e</translation>
    </message>
    <message>
        <source>PWD</source>
        <translation>PWD</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>RemoteIP</source>
        <translation>RemoteIP</translation>
    </message>
    <message>
        <source>192</source>
        <translation>192</translation>
    </message>
    <message>
        <source>.</source>
        <translation>.</translation>
    </message>
    <message>
        <source>168</source>
        <translation>168</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>00</source>
        <translation>00</translation>
    </message>
    <message>
        <source>0C</source>
        <translation>0C</translation>
    </message>
    <message>
        <source>03</source>
        <translation>03</translation>
    </message>
    <message>
        <source>3E</source>
        <translation>3E</translation>
    </message>
    <message>
        <source>读取配置</source>
        <translation>Read Configuration</translation>
    </message>
    <message>
        <source>写入配置</source>
        <translation>Write Configuration</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>CPU:</source>
        <translation>CPU:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>固件版本:</source>
        <translation>Firmware version:</translation>
    </message>
    <message>
        <source>路由器B</source>
        <translation>Router B</translation>
    </message>
    <message>
        <source>在线更新</source>
        <translation>Online Update</translation>
    </message>
    <message>
        <source>离线更新</source>
        <translation>Offline Update</translation>
    </message>
    <message>
        <source>未上线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>开始更新（版本：</source>
        <translation>Start Update (version </translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>文件校验失败，请重新更新！</source>
        <translation>The file check failed; please update again!</translation>
    </message>
    <message>
        <source>请将所有传感器充电至50%以上，<byte value="xd"/>
然后再次尝试更新。<byte value="xd"/>
电量不足传感器：<byte value="xd"/>
</source>
        <translation>Please charge every sensor above 50%,<byte value="xd"/>
then try the update again.<byte value="xd"/>
Sensors with a low battery:<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>确认更新</source>
        <translation>Confirm Update</translation>
    </message>
    <message>
        <source>（1）固件更新过程大约需要20分钟。<byte value="xd"/>
（2）固件更新过程中请勿关闭传感器。<byte value="xd"/>
（3）传感器在更新完成后会自动关机。<byte value="xd"/>
</source>
        <translation>(1) The firmware update takes about 20 minutes.<byte value="xd"/>
(2) Do not switch the sensors off during the update.<byte value="xd"/>
(3) The sensors power off when the update is complete.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>固件更新完成。</source>
        <translation>The firmware update is complete.</translation>
    </message>
    <message>
        <source>固件更新失败的传感器：<byte value="xd"/>
</source>
        <translation>Sensors whose firmware update failed:<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Cancel Update</translation>
    </message>
    <message>
        <source>关闭窗口会取消更新，确认取消？</source>
        <translation>Closing the window cancels the update. Cancel it?</translation>
    </message>
    <message>
        <source>固件文件无效：</source>
        <translation>Invalid firmware file: </translation>
    </message>
</context>
<context>
    <name>ViveMonitorWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
</context>
<context>
    <name>VmcHostLookup</name>
    <message>
        <source>VMC 目标 %1（第 %2 个演员）无法送达</source>
        <translation>VMC target %1 (actor %2) cannot be reached</translation>
    </message>
    <message>
        <source>该主机没有 IPv4 地址</source>
        <translation>The host has no IPv4 address</translation>
    </message>
    <message>
        <source>主机名无法解析：%1</source>
        <translation>The host name does not resolve: %1</translation>
    </message>
    <message>
        <source>该目标仍保存在设置中；其他目标照常接收各自的演员。</source>
        <translation>The target stays in the settings; the other targets receive their own actors as before.</translation>
    </message>
    <message>
        <source>检查主机名和网络，或在“选项 → VMC 输出”中改写为 IP 地址，然后应用。</source>
        <translation>Check the host name and the network, or write an IP address in Options → VMC output, then apply.</translation>
    </message>
</context>
<context>
    <name>VmcSettingsPage</name>
    <message>
        <source>游戏引擎和虚拟主播软件可通过 VMC 协议（OSC over UDP）接收演员的姿态：Unity 人形骨骼名称，Y 轴向上，单位为米。</source>
        <translation>Game engines and VTuber programs can receive the actors&apos; poses over the VMC protocol (OSC over UDP): Unity humanoid bone names, Y up, metres.</translation>
    </message>
    <message>
        <source>发送 VMC</source>
        <translation>Send VMC</translation>
    </message>
    <message>
        <source>目标：</source>
        <translation>Targets:</translation>
    </message>
    <message>
        <source>帧率：</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>VMC 目标列表的第 %1 项为空，请删去多余的分号。</source>
        <translation>Entry %1 of the VMC target list is empty: remove the extra semicolon.</translation>
    </message>
    <message>
        <source>VMC 目标“%1”无效：应写作 主机:端口。</source>
        <translation>VMC target “%1” is not valid: write it as host:port.</translation>
    </message>
    <message>
        <source>VMC 目标“%1”的端口不是整数。</source>
        <translation>The port of VMC target “%1” is not a whole number.</translation>
    </message>
    <message>
        <source>VMC 目标“%1”的端口须为 1~65535。</source>
        <translation>The port of VMC target “%1” must be from 1 to 65535.</translation>
    </message>
    <message>
        <source>VMC 目标“%1”的主机名无法解析。</source>
        <translation>The host name of VMC target “%1” cannot be resolved.</translation>
    </message>
    <message>
        <source>VMC 目标“%1”的主机没有 IPv4 地址。</source>
        <translation>The host of VMC target “%1” has no IPv4 address.</translation>
    </message>
    <message>
        <source>姿态数据流未运行，设置仅会保存。</source>
        <translation>The pose stream is not running: the settings are only saved.</translation>
    </message>
    <message>
        <source>VMC 未发送。</source>
        <translation>VMC is not being sent.</translation>
    </message>
    <message>
        <source>正在发送：%1 个演员，每秒 %2 条消息。</source>
        <translation>Sending: %1 actors, %2 messages a second.</translation>
    </message>
    <message>
        <source>这些目标按原样保存在原位，改正前不向其发送；其余目标和 VMC 设置已保存。</source>
        <translation>These targets are kept as written, in their places, and get nothing until they are corrected; the other targets and the VMC settings are saved.</translation>
    </message>
    <message>
        <source>有目标无效：改正前不向其发送</source>
        <translation>A target is not valid: it gets nothing until it is corrected</translation>
    </message>
    <message>
        <source>主机:端口，多个目标以分号分隔；设备列表中的第 n 个演员发往第 n 个目标。</source>
        <translation>host:port; separate several targets with semicolons. The n-th actor of the Device List goes to the n-th target.</translation>
    </message>
</context>
<context>
    <name>actorColorSelectDialog</name>
    <message>
        <source>选择与套装绑定的识别颜色</source>
        <translation>Choose the identification color of the suit</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>红色</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>黄色</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>绿色</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>白色</source>
        <translation>White</translation>
    </message>
    <message>
        <source>橙色</source>
        <translation>Orange</translation>
    </message>
    <message>
        <source>紫色</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>黑色</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>褐色</source>
        <translation>Brown</translation>
    </message>
    <message>
        <source>粉红</source>
        <translation>Pink</translation>
    </message>
    <message>
        <source>玫红</source>
        <translation>Rose</translation>
    </message>
    <message>
        <source>湖绿</source>
        <translation>Aqua</translation>
    </message>
    <message>
        <source>米白</source>
        <translation>Off-white</translation>
    </message>
    <message>
        <source>墨绿</source>
        <translation>Dark green</translation>
    </message>
    <message>
        <source>姜黄</source>
        <translation>Turmeric</translation>
    </message>
    <message>
        <source>浅绿</source>
        <translation>Light green</translation>
    </message>
    <message>
        <source>浅蓝</source>
        <translation>Light blue</translation>
    </message>
    <message>
        <source>深紫</source>
        <translation>Dark purple</translation>
    </message>
    <message>
        <source>浅橙</source>
        <translation>Light orange</translation>
    </message>
    <message>
        <source>金色</source>
        <translation>Gold</translation>
    </message>
    <message>
        <source>银色</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>酒红</source>
        <translation>Wine red</translation>
    </message>
    <message>
        <source>选择</source>
        <comment>joined to the word after it</comment>
        <translation>Select </translation>
    </message>
</context>
<context>
    <name>addglovetolist</name>
    <message>
        <source>绑定数据手套</source>
        <translation>Bind Data Glove</translation>
    </message>
    <message>
        <source>未发现可用设备</source>
        <translation>No device available</translation>
    </message>
</context>
<context>
    <name>algMonitorDialog</name>
    <message>
        <source>algMonitorDialog</source>
        <translation>algMonitorDialog</translation>
    </message>
    <message>
        <source>复制信息</source>
        <translation>Copy Information</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source> 帧计算：</source>
        <translation> frame solve: </translation>
    </message>
    <message>
        <source>毫秒|总帧数:</source>
        <translation> ms|Total frames: </translation>
    </message>
    <message>
        <source>|超时帧数：</source>
        <translation>|Late frames: </translation>
    </message>
    <message>
        <source>|实际帧率：</source>
        <translation>|Actual frame rate: </translation>
    </message>
</context>
<context>
    <name>customFrame</name>
    <message>
        <source>设置帧频率</source>
        <translation>Set Frame Rate</translation>
    </message>
    <message>
        <source>帧率：</source>
        <translation>Frame rate:</translation>
    </message>
    <message>
        <source>【10~200】</source>
        <translation>[10–200]</translation>
    </message>
    <message>
        <source>确  定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取  消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>deviceTreeModel</name>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>磁场强度</source>
        <translation>Magnetic Field</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>固件</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>充电中</source>
        <translation>Charging</translation>
    </message>
    <message>
        <source>弱</source>
        <translation>Weak</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>强</source>
        <translation>Strong</translation>
    </message>
</context>
<context>
    <name>deviceinfowidget</name>
    <message>
        <source>无设备信息</source>
        <translation>No device information</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device Information</translation>
    </message>
    <message>
        <source>deviceinfowidget</source>
        <translation>Device Information</translation>
    </message>
</context>
<context>
    <name>exportData</name>
    <message>
        <source>无法导出“%1”：没有这种格式的写出程序，未写入任何文件。</source>
        <translation>Cannot export &quot;%1&quot;: there is no writer for this format; nothing was written.</translation>
    </message>
    <message>
        <source>已有导出正在进行。</source>
        <translation>An export is already running.</translation>
    </message>
    <message>
        <source>没有可导出的回放录制文件。</source>
        <translation>There is no replayed take to export.</translation>
    </message>
    <message>
        <source>未指定导出文件名。</source>
        <translation>No export file name was given.</translation>
    </message>
    <message>
        <source>导出文件夹“%1”不存在或无法写入。</source>
        <translation>The export folder &quot;%1&quot; does not exist or cannot be written.</translation>
    </message>
    <message>
        <source>导出文件“%1”已存在且无法写入。</source>
        <translation>The export file &quot;%1&quot; exists and cannot be written.</translation>
    </message>
    <message>
        <source>导出范围或帧率不是数值。</source>
        <translation>The export range or frame rate is not a number.</translation>
    </message>
    <message>
        <source>导出范围的结束早于开始。</source>
        <translation>The export range ends before it starts.</translation>
    </message>
    <message>
        <source>导出帧率必须大于 0。</source>
        <translation>The export frame rate must be above 0.</translation>
    </message>
    <message>
        <source>录制文件的骨骼不完整，未导出任何内容。</source>
        <translation>The skeleton of the take is incomplete; nothing was exported.</translation>
    </message>
    <message>
        <source>这种导出类型没有写出程序。</source>
        <translation>There is no writer for this export type.</translation>
    </message>
    <message>
        <source>录制文件给出了 %1 帧，而不是 %2 帧</source>
        <translation>the take gave %1 frames instead of %2</translation>
    </message>
    <message>
        <source>导出已取消。</source>
        <translation>The export was cancelled.</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>The export failed: %1</translation>
    </message>
</context>
<context>
    <name>fbxWriter</name>
    <message>
        <source>FBX 二进制 (*.fbx)</source>
        <translation>FBX binary (*.fbx)</translation>
    </message>
    <message>
        <source>FBX 文本 (*.fbx)</source>
        <translation>FBX ascii (*.fbx)</translation>
    </message>
    <message>
        <source>FBX 加密 (*.fbx)</source>
        <translation>FBX encrypted (*.fbx)</translation>
    </message>
    <message>
        <source>FBX 6.0 二进制 (*.fbx)</source>
        <translation>FBX 6.0 binary (*.fbx)</translation>
    </message>
    <message>
        <source>FBX 6.0 文本 (*.fbx)</source>
        <translation>FBX 6.0 ascii (*.fbx)</translation>
    </message>
    <message>
        <source>FBX 6.0 加密 (*.fbx)</source>
        <translation>FBX 6.0 encrypted (*.fbx)</translation>
    </message>
    <message>
        <source>无法导出“%1”：不支持加密的FBX，未写入任何文件。请选择“%2”或“%3”。</source>
        <translation>Cannot export &quot;%1&quot;: encrypted FBX is not supported; nothing was written. Choose &quot;%2&quot; or &quot;%3&quot;.</translation>
    </message>
    <message>
        <source>无法导出“%1”，未写入任何文件。请选择“%2”或“%3”。</source>
        <translation>Cannot export &quot;%1&quot;; nothing was written. Choose &quot;%2&quot; or &quot;%3&quot;.</translation>
    </message>
</context>
<context>
    <name>k2glovedock</name>
    <message>
        <source>日志</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>丢帧检测</source>
        <translation>Lost Frames</translation>
    </message>
    <message>
        <source>信号质量</source>
        <translation>Signal Quality</translation>
    </message>
</context>
<context>
    <name>kd3440LinkHelpWidget</name>
    <message>
        <source>网络设备连接向导</source>
        <translation>Network Connection Wizard</translation>
    </message>
    <message>
        <source>连接网络路由器与动捕服</source>
        <translation>Connect the network router and the suit</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>&lt;ol&gt;&lt;li&gt;接通路由器电源，等待其指示灯常亮。&lt;/li&gt;&lt;li&gt;用网线把路由器的网口接到本机的有线网卡（或与本机相连的交换机）。&lt;/li&gt;&lt;li&gt;确认该网卡已启用：在终端运行 &lt;code&gt;ip -brief link&lt;/code&gt;，其状态应为 UP；否则运行 &lt;code&gt;sudo ip link set 网卡名 up&lt;/code&gt;。&lt;/li&gt;&lt;li&gt;打开“设置 &amp;gt; 网卡配置”，勾选该网卡并确定，程序立即在该网卡上接收数据。&lt;/li&gt;&lt;li&gt;打开“设置 &amp;gt; 运行环境检测”，确认各项通过；若缺少抓包权限，按其给出的命令授权后重新启动程序。&lt;/li&gt;&lt;li&gt;打开动捕服电源。路由器被发现后，动捕服出现在设备列表中；在“日志”窗口可查看网络日志、丢帧和信号质量。&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;没有硬件时，可用 &lt;code&gt;Kinovara --simulate&lt;/code&gt; 启动，程序使用模拟路由器。&lt;/p&gt;</source>
        <translation>&lt;ol&gt;&lt;li&gt;Switch the router on and wait until its light stays on.&lt;/li&gt;&lt;li&gt;Connect the router&apos;s network port to this computer&apos;s wired adapter (or to a switch this computer is connected to) with a network cable.&lt;/li&gt;&lt;li&gt;Make sure the adapter is up: run &lt;code&gt;ip -brief link&lt;/code&gt; in a terminal; its state should be UP, otherwise run &lt;code&gt;sudo ip link set ADAPTER up&lt;/code&gt;.&lt;/li&gt;&lt;li&gt;Open &quot;Settings &amp;gt; Network Adapters&quot;, check the adapter and click OK; the program receives data on it at once.&lt;/li&gt;&lt;li&gt;Open &quot;Settings &amp;gt; Environment Check&quot; and make sure every check passes; if the capture permission is missing, grant it with the command shown and start the program again.&lt;/li&gt;&lt;li&gt;Switch the suit on. Once the router is found, the suit appears in the Device List; the &quot;Log&quot; window shows the network log, lost frames and signal quality.&lt;/li&gt;&lt;/ol&gt;&lt;p&gt;Without hardware, start &lt;code&gt;Kinovara --simulate&lt;/code&gt;: the program then uses a simulated router.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>kinematicsTreeView</name>
    <message>
        <source>kinematicsTreeView</source>
        <translation>kinematicsTreeView</translation>
    </message>
</context>
<context>
    <name>llnet</name>
    <message>
        <source>设备 SN-%1 停止发送数据</source>
        <translation>Device SN-%1 stopped sending</translation>
    </message>
    <message>
        <source>%1 秒内未收到该设备的数据帧</source>
        <translation>No frame from the device for %1 s</translation>
    </message>
    <message>
        <source>其他设备、显示、数据流和录制继续；该演员停在最后收到的姿态。</source>
        <translation>The other devices, the view, the stream and recording carry on; the actor keeps its last pose.</translation>
    </message>
    <message>
        <source>检查该设备的电源和电量、路由器及网线；设备恢复发送后自动继续。</source>
        <translation>Check the device&apos;s power and battery, the router and the cables; it carries on by itself once the device sends again.</translation>
    </message>
</context>
<context>
    <name>llnetcardmonitor</name>
    <message>
        <source>网卡 %1 无法抓包</source>
        <translation>Network adapter %1 cannot capture</translation>
    </message>
    <message>
        <source>其他网卡、模拟路由器和抓包文件照常工作；该网卡上的设备收不到数据。</source>
        <translation>The other adapters, the simulated router and capture files work as before; no data arrives from the devices on this adapter.</translation>
    </message>
    <message>
        <source>按原因括号中的方法修复后重新启动本程序；设置 → 运行环境检测 列出同样的修复命令。</source>
        <translation>Fix it as the reason says in brackets, then start the program again; Settings → Environment Check lists the same command.</translation>
    </message>
    <message>
        <source>网卡绑定文件 %1 无法读取</source>
        <translation>Adapter binding file %1 cannot be read</translation>
    </message>
    <message>
        <source>没有绑定任何网卡：网络套装和路由器收不到数据；模拟路由器和抓包文件照常工作。</source>
        <translation>No network card is bound: network suits and routers send nothing here; the simulated router and capture files work as usual.</translation>
    </message>
    <message>
        <source>改正或删除该文件，然后在网卡设置中重新选择网卡。</source>
        <translation>Correct or remove the file, then choose the network cards again in the network card settings.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>录制文件夹无效，请更换！</source>
        <translation>The take folder is not valid; please choose another one!</translation>
    </message>
</context>
<context>
    <name>miniavata</name>
    <message>
        <source>展开所有</source>
        <translation>Expand All</translation>
    </message>
    <message>
        <source>折叠所有</source>
        <translation>Collapse All</translation>
    </message>
    <message>
        <source>改变颜色</source>
        <translation>Change Color</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>断开连接</source>
        <translation>Disconnect</translation>
    </message>
</context>
<context>
    <name>repairNetDriver</name>
    <message>
        <source>运行环境检测</source>
        <translation>Environment Check</translation>
    </message>
    <message>
        <source>重新检测</source>
        <translation>Check Again</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>检测项</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>未通过</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>实时采集所需的运行环境全部就绪。Linux 下无需安装驱动或设置防火墙。</source>
        <translation>Everything live capture needs is in place. Linux needs no driver and no firewall rule.</translation>
    </message>
    <message>
        <source>修复方法</source>
        <translation>How to Fix</translation>
    </message>
    <message>
        <source>以下检测项未通过：请按“修复方法”一栏处理（其中的命令请在终端运行，本程序不会自行执行），然后重新检测。</source>
        <translation>The checks below failed: do what the How to Fix column says (run its commands in a terminal; the program never runs them itself), then check again.</translation>
    </message>
</context>
<context>
    <name>selectTrackerSNDialog</name>
    <message>
        <source>选择与套装绑定的追踪器</source>
        <translation>Choose the tracker bound to the suit</translation>
    </message>
    <message>
        <source>头戴式显示器</source>
        <translation>Headset</translation>
    </message>
    <message>
        <source>定位基站</source>
        <translation>Base Station</translation>
    </message>
    <message>
        <source>手柄</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>追踪器</source>
        <translation>Tracker</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>VIVE Tracker 序列号</source>
        <translation>VIVE Tracker Serial Number</translation>
    </message>
    <message>
        <source>选择</source>
        <comment>joined to the word after it</comment>
        <translation>Select </translation>
    </message>
</context>
<context>
    <name>sensorCaliStatus</name>
    <message>
        <source>sensorCaliStatus</source>
        <translation>sensorCaliStatus</translation>
    </message>
</context>
<context>
    <name>setBackgroundColor</name>
    <message>
        <source>背景设置</source>
        <translation>Background Settings</translation>
    </message>
    <message>
        <source>background-color:rgb(245,245,245);</source>
        <translation>background-color:rgb(245,245,245);</translation>
    </message>
    <message>
        <source>color:rgb(0,0,0);</source>
        <translation>color:rgb(0,0,0);</translation>
    </message>
    <message>
        <source>背景颜色：</source>
        <translation>Background color:</translation>
    </message>
    <message>
        <source>地板颜色：</source>
        <translation>Floor color:</translation>
    </message>
    <message>
        <source>R:</source>
        <translation>R:</translation>
    </message>
    <message>
        <source>G:</source>
        <translation>G:</translation>
    </message>
    <message>
        <source>B:</source>
        <translation>B:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>恢复默认值</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>颜色已应用，但无法写入文件 %1。</source>
        <translation>The colors were applied, but the file %1 cannot be written.</translation>
    </message>
    <message>
        <source>QPushButton{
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
        <translation>QPushButton{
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
}</translation>
    </message>
</context>
<context>
    <name>setBoneWidget</name>
    <message>
        <source>setBoneWidget</source>
        <translation>setBoneWidget</translation>
    </message>
    <message>
        <source>QGroupBox#groupBox{
border:0px solid rgb(63,63,70);
}</source>
        <translation>QGroupBox#groupBox{
border:0px solid rgb(63,63,70);
}</translation>
    </message>
    <message>
        <source>加 载</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>应 用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>模 板</source>
        <translation>Templates</translation>
    </message>
    <message>
        <source>设置如下参数（单位：cm）</source>
        <translation>Set the following values (in cm)</translation>
    </message>
    <message>
        <source>background-color:rgb(245,245,245);
border-radius:1px;
height:24px;
color:rgb(0,0,0);</source>
        <translation>background-color:rgb(245,245,245);
border-radius:1px;
height:24px;
color:rgb(0,0,0);</translation>
    </message>
    <message>
        <source>头部长度</source>
        <translation>Head length</translation>
    </message>
    <message>
        <source>颈部长度</source>
        <translation>Neck length</translation>
    </message>
    <message>
        <source>身      长</source>
        <translation>Trunk length</translation>
    </message>
    <message>
        <source>胯      宽</source>
        <translation>Hip width</translation>
    </message>
    <message>
        <source>大腿长度</source>
        <translation>Thigh length</translation>
    </message>
    <message>
        <source>小腿长度</source>
        <translation>Shank length</translation>
    </message>
    <message>
        <source>脚踝高度</source>
        <translation>Ankle height</translation>
    </message>
    <message>
        <source>脚      长</source>
        <translation>Foot length</translation>
    </message>
    <message>
        <source>肩      宽</source>
        <translation>Shoulder width</translation>
    </message>
    <message>
        <source>上臂长度</source>
        <translation>Upper arm length</translation>
    </message>
    <message>
        <source>前臂长度</source>
        <translation>Forearm length</translation>
    </message>
    <message>
        <source>手      长</source>
        <translation>Hand length</translation>
    </message>
    <message>
        <source>男：195cm</source>
        <translation>Male: 195 cm</translation>
    </message>
    <message>
        <source>男：190cm</source>
        <translation>Male: 190 cm</translation>
    </message>
    <message>
        <source>男：185cm</source>
        <translation>Male: 185 cm</translation>
    </message>
    <message>
        <source>男：180cm</source>
        <translation>Male: 180 cm</translation>
    </message>
    <message>
        <source>男：175cm</source>
        <translation>Male: 175 cm</translation>
    </message>
    <message>
        <source>男：170cm</source>
        <translation>Male: 170 cm</translation>
    </message>
    <message>
        <source>男：165cm</source>
        <translation>Male: 165 cm</translation>
    </message>
    <message>
        <source>男：160cm</source>
        <translation>Male: 160 cm</translation>
    </message>
    <message>
        <source>女：185cm</source>
        <translation>Female: 185 cm</translation>
    </message>
    <message>
        <source>女：180cm</source>
        <translation>Female: 180 cm</translation>
    </message>
    <message>
        <source>女：175cm</source>
        <translation>Female: 175 cm</translation>
    </message>
    <message>
        <source>女：170cm</source>
        <translation>Female: 170 cm</translation>
    </message>
    <message>
        <source>女：165cm</source>
        <translation>Female: 165 cm</translation>
    </message>
    <message>
        <source>女：160cm</source>
        <translation>Female: 160 cm</translation>
    </message>
    <message>
        <source>女：155cm</source>
        <translation>Female: 155 cm</translation>
    </message>
    <message>
        <source>女：150cm</source>
        <translation>Female: 150 cm</translation>
    </message>
    <message>
        <source>*.mcc</source>
        <translation>*.mcc</translation>
    </message>
    <message>
        <source>QTableWidget::item                
{      
	background-color:rgb(255,255,255);
    font-size:12px;               
     
    color:rgb(0,0,0);                
}

</source>
        <translation>QTableWidget::item                
{      
	background-color:rgb(255,255,255);
    font-size:12px;               
     
    color:rgb(0,0,0);                
}

</translation>
    </message>
</context>
<context>
    <name>setSkeletonDialog</name>
    <message>
        <source>setSkeletonDialog</source>
        <translation>setSkeletonDialog</translation>
    </message>
    <message>
        <source>设置骨骼长度</source>
        <translation>Set Bone Lengths</translation>
    </message>
</context>
<context>
    <name>systeminfodialog</name>
    <message>
        <source>系统信息</source>
        <translation>System Information</translation>
    </message>
    <message>
        <source>正在获取中...</source>
        <translation>Gathering...</translation>
    </message>
    <message>
        <source>复制信息</source>
        <translation>Copy Information</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
</context>
<context>
    <name>w9SuitMagCali</name>
    <message>
        <source>当前演员：</source>
        <translation>Current actor: </translation>
    </message>
    <message>
        <source>校准</source>
        <translation>Calibrate</translation>
    </message>
</context>
<context>
    <name>w9SuitMgr</name>
    <message>
        <source>套装设置无法写入 %1</source>
        <translation>The suit settings cannot be written to %1</translation>
    </message>
    <message>
        <source>本次运行仍使用新的套装设置；每 2 秒重试写入。</source>
        <translation>This run uses the new suit settings; writing is tried again every 2 seconds.</translation>
    </message>
    <message>
        <source>检查该文件夹是否可写、磁盘是否已满；退出前若仍无法写入，这些更改将丢失。</source>
        <translation>Check that the folder is writable and the disk is not full; if it still cannot be written before the program quits, these changes are lost.</translation>
    </message>
    <message>
        <source>套装设置文件 %1 已损坏</source>
        <translation>Suit settings file %1 is damaged</translation>
    </message>
    <message>
        <source>（另有 %1 处）</source>
        <translation>(and %1 more)</translation>
    </message>
    <message>
        <source>1 套装的名称、颜色和校准未能加载</source>
        <translation>suit names, colours and calibrations of 1 suit were not loaded</translation>
    </message>
    <message>
        <source>%1 套装的名称、颜色和校准未能加载</source>
        <translation>suit names, colours and calibrations of %1 suits were not loaded</translation>
    </message>
    <message>
        <source>该文件中的套装名称、颜色和校准未能加载</source>
        <translation>the suit names, colours and calibrations in this file were not loaded</translation>
    </message>
    <message>
        <source>；其余套装（%1）的设置照常使用。</source>
        <translation>; the settings of the other suits (%1) are used as usual.</translation>
    </message>
    <message>
        <source>；这些套装以默认设置出现，需要重新校准。</source>
        <translation>; these suits appear with default settings and need calibrating again.</translation>
    </message>
    <message>
        <source>原文件已保留为 %1；程序下次保存套装设置时会改写 %2。</source>
        <translation>The file was kept as %1; %2 is written again the next time suit settings are saved.</translation>
    </message>
    <message>
        <source>程序下次保存套装设置前会把原文件保留为 %1.bak。</source>
        <translation>Before suit settings are next saved, the file is kept as %1.bak.</translation>
    </message>
    <message>
        <source>删除或改正 %1；在此之前套装设置无法保存。</source>
        <translation>Remove or correct %1; until then suit settings cannot be saved.</translation>
    </message>
</context>
</TS>
