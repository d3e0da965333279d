-- Seed rows of a new account book.

-- The administrators' group and the built-in super user (its password hash is
-- set by the set-up).
INSERT INTO Sys_user (User_name, password, User_Group, Remark, type) VALUES ('管理员组', NULL, '0', '系统内置用户组', 0);
INSERT INTO Sys_user (User_name, password, User_Group, Remark, type) VALUES ('总控账户', NULL, '管理员组', '系统内置超级用户', 1);

-- The main window's commands. Navigation, the menus, re-login and the password
-- change are open to every user (isControl 0); every other command is under
-- control. Two ids are fixed because screens file their own commands under
-- them: 170 (使用单位资料) and 203 (管理客户档案).
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (1, 'action_input_bill', '填制单据', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (2, 'action_query_bill', '单据查询', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (3, 'action_stat_report', '统计报表', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (4, 'action_base_info', '基本资料', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (5, 'action_manusystemsetting', '系统选项菜单', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (6, 'action_loginagain', '系统设置菜单-重新登陆', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (7, 'action_manuitempowermanger', '系统设置菜单-用户权限管理', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (170, 'action_syscorpinfo', '系统设置菜单-使用单位资料', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (9, 'action_changepassword', '系统设置菜单-修改密码', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (10, 'action_manuhelp', '帮助菜单', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (11, 'action1', '填制订货记录表', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (12, 'action2', '填制生产作业单', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (13, 'action3', '填制出仓单', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (14, 'action4', '填制出货单', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (15, 'action5', '查询订货记录表', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (16, 'action6', '查询生产作业单', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (17, 'action7', '查询出仓单', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (18, 'action8', '查询收据', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (19, 'action9', '支出统计', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (20, 'action10', '收入统计', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (21, 'action11', '利润统计', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (203, 'action12', '管理客户档案', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (23, 'action23', '供应商管理', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (24, 'action13', '管理系统参数表', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (25, 'action14', '单价表默认值', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (26, 'action15', '支出管理', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (27, 'action16', '支出管理-运输费', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (28, 'action17', '支出管理-工资', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (29, 'action18', '支出管理-日杂项', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (30, 'action19', '支出管理-汇款', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (31, 'action20', '订货单管理', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (32, 'action21', '报价单管理', 'main_frm', 'main_frm', '-1', 1);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (33, 'action22', '订货单', 'main_frm', 'main_frm', '-1', 0);
INSERT INTO Sys_Operation_Table (id, Action_Name, Action_Title, Form_Name, Parent_Model, Parent_ID, isControl) VALUES (34, 'action24', '计量单位', 'main_frm', 'main_frm', '-1', 1);
-- Explicit ids leave PostgreSQL's sequence behind; SQLite follows by itself.
--@postgres SELECT setval(pg_get_serial_sequence('sys_operation_table', 'id'), (SELECT MAX(id) FROM sys_operation_table));

-- The administrators' group holds every controlled command.
INSERT INTO Sys_user_Operation (User_name, Action_id) SELECT '管理员组', id FROM Sys_Operation_Table WHERE isControl <> 0 ORDER BY id;

-- The using firm (its data is entered later).
INSERT INTO Sys_Corp (Corp_name, Corp_telephone, Corp_address, Tax_no, Bank_code, Linkman_name, Linkman_telephone, Linkman_email) VALUES ('', '', '', '', '', '', '', '');

-- The default price sheet: one row, its cells empty.
INSERT INTO base_Pelmora_Price_Table (Corp_code) VALUES ('');

-- Root categories (id 1 in each fresh table).
INSERT INTO Client_group (Class_name, Parent_id, ico_no, CorpType) VALUES ('全部客户', -1, 0, 0);
INSERT INTO Provider_group (Class_name, Parent_id, ico_no, CorpType) VALUES ('全部供应商', -1, 0, 0);
INSERT INTO goods_group (Class_name, Parent_id, ico_no) VALUES ('全部商品', -1, 0);
INSERT INTO customer_group (Class_name, Parent_id) VALUES ('全部客户', 0);

-- Numbering counters: the last value handed out, in the key's own format.
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('quotation_head', 'billno', '');
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('receipt_head', 'billno', '');
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('pelmora_order_form_head', 'order_form_code', '');
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('pelmora_work_form_head', 'work_form_code', '');
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('customer_provider', 'corp_code', '00000');
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('pelmora_order_form_detail', 'goods_code', '0');
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('unit', 'unit_code', 'UN000');
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('goods', 'code', 'SP00000000');
-- The first book that the set-up makes is UserAccountBook001.
INSERT INTO Sys_ID_Autoincrement (tablename, fieldname, CurrID) VALUES ('accountbook', 'databasename', 'UserAccountBook001');

-- Value lists. System lists (isSystem_Param 1) have numbers with a fixed
-- meaning and are not offered by the value-list editor.
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Goods_name', '货品名称', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Goods_Unit', '计量单位', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Goods_Type', '货品系列', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Colour', '型材颜色', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Model_Lock_Position', '锁位', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Glass_Type', '玻璃品种1', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Glass_Type2', '玻璃品种2', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Lock_Size', '锁具型号', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Lock_Install_Condition', '锁具安装情况', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_Detail', 'Goods_Status', '产品跟踪', 0);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Pelmora_Order_Form_head', 'isPay', '收款情况', 1);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('payout', 'subject', '费用名目', 1);
INSERT INTO Sys_Status_Describe_head (TableName, FieldName, paramentName, isSystem_Param) VALUES ('Receipt_Head', 'BillType', '收据类型', 1);

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '平开门', '货品名称');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '推拉门', '货品名称');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '折叠门', '货品名称');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('4', '平开窗', '货品名称');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('5', '推拉窗', '货品名称');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '樘', '计量单位');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '扇', '计量单位');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '套', '计量单位');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('4', '平方米', '计量单位');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('5', '米', '计量单位');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('6', '个', '计量单位');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '平开系列', '货品系列');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '推拉系列', '货品系列');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '折叠系列', '货品系列');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '白色', '型材颜色');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '银白色', '型材颜色');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '香槟色', '型材颜色');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('4', '黑色', '型材颜色');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('5', '木纹色', '型材颜色');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '左侧', '锁位');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '右侧', '锁位');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '居中', '锁位');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '白玻', '玻璃品种1');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '钢化玻璃', '玻璃品种1');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '磨砂玻璃', '玻璃品种1');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('4', '中空玻璃', '玻璃品种1');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('5', '夹胶玻璃', '玻璃品种1');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '白玻', '玻璃品种2');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '钢化玻璃', '玻璃品种2');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '磨砂玻璃', '玻璃品种2');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('4', '中空玻璃', '玻璃品种2');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('5', '夹胶玻璃', '玻璃品种2');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '执手锁', '锁具型号');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '钩锁', '锁具型号');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '月牙锁', '锁具型号');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '厂内安装', '锁具安装情况');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '现场安装', '锁具安装情况');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '不安装', '锁具安装情况');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('0', '未生产', '产品跟踪');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '生产中', '产品跟踪');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '已完工', '产品跟踪');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '已出货', '产品跟踪');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('0', '未收款', '收款情况');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '已收款', '收款情况');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('0', '运输费', '费用名目');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '工资', '费用名目');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('2', '日杂费', '费用名目');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('3', '汇款', '费用名目');

INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('0', '订金收据', '收据类型');
INSERT INTO Sys_Status_Describe (StatusValue, StatusName, ParamentName) VALUES ('1', '手工收据', '收据类型');
