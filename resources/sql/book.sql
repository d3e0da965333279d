-- Schema of an account book.
--
-- Names are never quoted: PostgreSQL folds them to lower case, so statements
-- reach every table and column in any letter case. Money and quantities are
-- exact NUMERIC; codes are VARCHAR (no blank padding); dates are ISO text in
-- SQLite and TIMESTAMP in PostgreSQL. Rows are linked by text codes; every link
-- code is indexed. Text that is compared without regard to letter case has a
-- NOCASE collation in SQLite and is compared through LOWER() in statements that
-- must behave the same on both engines (the unique indexes use LOWER()).

CREATE TABLE Sys_Schema_Version (
  version INTEGER NOT NULL
);

-- ---------------------------------------------------------------------------
-- System tables
-- ---------------------------------------------------------------------------

-- Users (type 1, User_Group = their group's name) and groups (type 0, User_Group = '0').
CREATE TABLE Sys_user (
  id {{AUTOID}},
  User_name VARCHAR(50) {{NOCASE}} NOT NULL,
  password VARCHAR(255),
  telephone VARCHAR(50),
  email VARCHAR(100),
  User_Group VARCHAR(50) {{NOCASE}},
  Remark VARCHAR(255),
  type INTEGER NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX ux_Sys_user_name ON Sys_user (LOWER(User_name));
CREATE INDEX ix_Sys_user_group ON Sys_user (LOWER(User_Group));

-- Commands under rights control: lower-case action and screen-object names.
CREATE TABLE Sys_Operation_Table (
  id {{AUTOID}},
  Action_Name VARCHAR(50) {{NOCASE}},
  Action_Title VARCHAR(50),
  Form_Name VARCHAR(50) {{NOCASE}},
  Parent_Model VARCHAR(50) {{NOCASE}},
  Parent_ID VARCHAR(50),
  isControl INTEGER DEFAULT 1
);
CREATE INDEX ix_Sys_Operation_Table_action ON Sys_Operation_Table (LOWER(Action_Name), LOWER(Form_Name));

-- Rights granted to groups.
CREATE TABLE Sys_user_Operation (
  id {{AUTOID}},
  User_name VARCHAR(50) {{NOCASE}},
  Action_id INTEGER
);
CREATE INDEX ix_Sys_user_Operation_user ON Sys_user_Operation (LOWER(User_name));
CREATE INDEX ix_Sys_user_Operation_action ON Sys_user_Operation (Action_id);

-- Work table of the rights editor; holds no data between uses.
CREATE TABLE temp_User_Operation (
  id INTEGER,
  action_name VARCHAR(50),
  action_title VARCHAR(50),
  form_name VARCHAR(50),
  parent_model VARCHAR(50),
  parent_id VARCHAR(50),
  isControl INTEGER,
  user_name VARCHAR(50),
  img_no INTEGER
);

-- The using firm: one row.
CREATE TABLE Sys_Corp (
  id {{AUTOID}},
  Corp_name VARCHAR(255),
  Corp_telephone VARCHAR(255),
  Corp_address VARCHAR(255),
  Tax_no VARCHAR(255),
  Bank_code VARCHAR(255),
  Linkman_name VARCHAR(255),
  Linkman_telephone VARCHAR(255),
  Linkman_email VARCHAR(255)
);

-- Counters of the numbering routine: one row per (table, column) key, lower-case.
CREATE TABLE Sys_ID_Autoincrement (
  tablename VARCHAR(100) NOT NULL,
  fieldname VARCHAR(100) NOT NULL,
  CurrID VARCHAR(50)
);
CREATE UNIQUE INDEX ux_Sys_ID_Autoincrement_key ON Sys_ID_Autoincrement (LOWER(tablename), LOWER(fieldname));

-- Value lists: a list name bound to a (table, column) pair ...
CREATE TABLE Sys_Status_Describe_head (
  id {{AUTOID}},
  TableName VARCHAR(100) {{NOCASE}},
  FieldName VARCHAR(100) {{NOCASE}},
  paramentName VARCHAR(225) {{NOCASE}},
  isSystem_Param INTEGER DEFAULT 0
);
CREATE INDEX ix_Sys_Status_Describe_head_pair ON Sys_Status_Describe_head (LOWER(TableName), LOWER(FieldName));
CREATE INDEX ix_Sys_Status_Describe_head_name ON Sys_Status_Describe_head (paramentName);

-- ... and its numbered entries (StatusValue: decimal digits, unique within a list).
CREATE TABLE Sys_Status_Describe (
  id {{AUTOID}},
  StatusValue VARCHAR(20),
  StatusName VARCHAR(20),
  ParamentName VARCHAR(225) {{NOCASE}},
  blank1_Str VARCHAR(50),
  blank2_Str VARCHAR(50),
  blank3_Int NUMERIC(18,2),
  blank4_Int NUMERIC(18,2),
  blank5_Int NUMERIC(18,2),
  blank6_Int NUMERIC(18,2)
);
CREATE UNIQUE INDEX ux_Sys_Status_Describe_value ON Sys_Status_Describe (ParamentName, StatusValue);

-- ---------------------------------------------------------------------------
-- Master data
-- ---------------------------------------------------------------------------

CREATE TABLE unit (
  id {{AUTOID}},
  unit_code VARCHAR(20) NOT NULL,
  Unit_name VARCHAR(50),
  remark VARCHAR(255)
);
CREATE UNIQUE INDEX ux_unit_code ON unit (unit_code);

-- Goods categories: a tree, top-level rows have Parent_id -1.
CREATE TABLE goods_group (
  id {{AUTOID}},
  Class_name VARCHAR(50),
  Parent_id INTEGER,
  ico_no INTEGER DEFAULT 0,
  Class_Size VARCHAR(50),
  Class_Unit VARCHAR(20)
);
CREATE INDEX ix_goods_group_parent ON goods_group (Parent_id);

CREATE TABLE goods (
  id {{AUTOID}},
  code VARCHAR(20),
  Goods_name VARCHAR(100),
  Goods_model VARCHAR(100),
  Goods_size VARCHAR(100),
  Goods_unit VARCHAR(20),
  Average_price NUMERIC(18,4),
  Default_price NUMERIC(18,4),
  Mix_storage_count INTEGER,
  Max_storage_count INTEGER,
  remark VARCHAR(255),
  Keyin_person VARCHAR(20),
  Keyin_time {{DATETIME}},
  Update_time {{DATETIME}},
  Goods_class INTEGER,
  PicturePath VARCHAR(255),
  purchase_price NUMERIC(18,4),
  Default_Qty NUMERIC(18,0),
  Default_TotalPrice NUMERIC(18,2),
  Corp_Goods_Code VARCHAR(50),
  Provide_corp VARCHAR(20)
);
CREATE UNIQUE INDEX ux_goods_code ON goods (code);
CREATE INDEX ix_goods_class ON goods (Goods_class);
CREATE INDEX ix_goods_unit ON goods (Goods_unit);
CREATE INDEX ix_goods_provider ON goods (Provide_corp);

-- Customer and supplier categories: the root has Parent_id -1 and CorpType 0;
-- every other category has CorpType 1.
CREATE TABLE Client_group (
  id {{AUTOID}},
  Class_name VARCHAR(50),
  Parent_id INTEGER,
  ico_no INTEGER DEFAULT 0,
  CorpType INTEGER DEFAULT 1
);
CREATE INDEX ix_Client_group_parent ON Client_group (Parent_id);

CREATE TABLE Provider_group (
  id {{AUTOID}},
  Class_name VARCHAR(50),
  Parent_id INTEGER,
  ico_no INTEGER DEFAULT 0,
  CorpType INTEGER DEFAULT 1
);
CREATE INDEX ix_Provider_group_parent ON Provider_group (Parent_id);

CREATE TABLE Client (
  ID {{AUTOID}},
  Corp_code VARCHAR(20),
  Linkman_name VARCHAR(20),
  LinkMan_mobile VARCHAR(20),
  LinkMan_Telephone VARCHAR(20),
  Linkman_foreign_telephone VARCHAR(30),
  Linkman_Fax VARCHAR(20),
  Linkman_Email VARCHAR(50),
  Linkman_postalcode VARCHAR(10),
  Linkman_country VARCHAR(20),
  Corp_name VARCHAR(50),
  corp_Telephone VARCHAR(50),
  Corp_address VARCHAR(255),
  China_Linkman_name VARCHAR(20),
  QQ VARCHAR(50),
  GroupClass INTEGER,
  remark VARCHAR(255),
  recipients VARCHAR(50)
);
CREATE INDEX ix_Client_code ON Client (Corp_code);
CREATE INDEX ix_Client_group ON Client (GroupClass);

CREATE TABLE Provider (
  ID {{AUTOID}},
  Corp_code VARCHAR(20),
  remark VARCHAR(255),
  provider_name VARCHAR(50),
  provider_mobile VARCHAR(50),
  provider_Fax VARCHAR(50),
  provider_QQ VARCHAR(50),
  provider_Telephone VARCHAR(50),
  provider_Linkman1 VARCHAR(50),
  provider_Linkman2 VARCHAR(50),
  provider_Linkman1_Tel VARCHAR(50),
  provider_Linkman2_Tel VARCHAR(50),
  provider_BankUserName VARCHAR(50),
  provider_BankNo1 VARCHAR(50),
  provider_BankNo2 VARCHAR(50),
  provider_Send_Tel VARCHAR(50),
  provider_Receipt_Tel VARCHAR(50),
  provider_Corp_Name VARCHAR(255),
  provider_Corp_Address VARCHAR(255),
  GroupClass INTEGER
);
CREATE INDEX ix_Provider_code ON Provider (Corp_code);
CREATE INDEX ix_Provider_group ON Provider (GroupClass);

-- Customers of the order forms and their categories (the root has Parent_id 0,
-- which stays clear of every negated id in the order form's customer tree).
CREATE TABLE customer_group (
  id {{AUTOID}},
  Class_name VARCHAR(50),
  Parent_id INTEGER
);
CREATE INDEX ix_customer_group_parent ON customer_group (Parent_id);

CREATE TABLE customer_provider (
  id {{AUTOID}},
  corp_code VARCHAR(20),
  Corp_name VARCHAR(100),
  boss_name VARCHAR(30),
  Boss_mobile VARCHAR(50),
  Customer_Group INTEGER
);
CREATE INDEX ix_customer_provider_code ON customer_provider (corp_code);
CREATE INDEX ix_customer_provider_group ON customer_provider (Customer_Group);

-- The price sheet: the default row and one row per customer. Both tables have
-- the same columns in the same order (rows are copied with SELECT *), so
-- neither has a surrogate key.
CREATE TABLE base_Pelmora_Price_Table (
  Corp_code VARCHAR(20),
  A101 NUMERIC(18,2), A102 NUMERIC(18,2), A103 NUMERIC(18,2),
  A_Remark TEXT,
  B101 NUMERIC(18,2), B102 NUMERIC(18,2), B103 NUMERIC(18,2),
  B201 NUMERIC(18,2), B202 NUMERIC(18,2), B203 NUMERIC(18,2),
  B_Remark TEXT,
  C101 NUMERIC(18,2), C102 NUMERIC(18,2), C103 NUMERIC(18,2),
  C201 NUMERIC(18,2), C202 NUMERIC(18,2), C203 NUMERIC(18,2),
  C_Remark TEXT,
  D101 NUMERIC(18,2), D102 NUMERIC(18,2), D103 NUMERIC(18,2), D104 NUMERIC(18,2),
  D201 NUMERIC(18,2), D202 NUMERIC(18,2), D203 NUMERIC(18,2), D204 NUMERIC(18,2),
  D_Remark TEXT,
  E101 NUMERIC(18,2), E102 NUMERIC(18,2), E103 NUMERIC(18,2),
  E201 NUMERIC(18,2), E202 NUMERIC(18,2), E203 NUMERIC(18,2),
  E_Remark TEXT,
  All_Remark TEXT
);

CREATE TABLE base_Pelmora_Customer_price_Table (
  Corp_code VARCHAR(20),
  A101 NUMERIC(18,2), A102 NUMERIC(18,2), A103 NUMERIC(18,2),
  A_Remark TEXT,
  B101 NUMERIC(18,2), B102 NUMERIC(18,2), B103 NUMERIC(18,2),
  B201 NUMERIC(18,2), B202 NUMERIC(18,2), B203 NUMERIC(18,2),
  B_Remark TEXT,
  C101 NUMERIC(18,2), C102 NUMERIC(18,2), C103 NUMERIC(18,2),
  C201 NUMERIC(18,2), C202 NUMERIC(18,2), C203 NUMERIC(18,2),
  C_Remark TEXT,
  D101 NUMERIC(18,2), D102 NUMERIC(18,2), D103 NUMERIC(18,2), D104 NUMERIC(18,2),
  D201 NUMERIC(18,2), D202 NUMERIC(18,2), D203 NUMERIC(18,2), D204 NUMERIC(18,2),
  D_Remark TEXT,
  E101 NUMERIC(18,2), E102 NUMERIC(18,2), E103 NUMERIC(18,2),
  E201 NUMERIC(18,2), E202 NUMERIC(18,2), E203 NUMERIC(18,2),
  E_Remark TEXT,
  All_Remark TEXT
);
CREATE INDEX ix_base_Pelmora_Customer_price_code ON base_Pelmora_Customer_price_Table (Corp_code);

-- ---------------------------------------------------------------------------
-- Quotations and their receipts
-- ---------------------------------------------------------------------------

CREATE TABLE Quotation_Head (
  id {{AUTOID}},
  BillNo VARCHAR(20),
  ClientNo VARCHAR(20),
  Link_man VARCHAR(30),
  telephon VARCHAR(50),
  Rummery VARCHAR(100),
  Country VARCHAR(20),
  Order_Date {{DATETIME}},
  Send_Date {{DATETIME}},
  PayOver_Date {{DATETIME}},
  Keyin_Date {{DATETIME}},
  Keyin_User VARCHAR(20),
  isPigeonhole INTEGER DEFAULT 0,
  IsDelete INTEGER DEFAULT 0,
  isPay INTEGER DEFAULT 0,
  Freight NUMERIC(18,2),
  earnest NUMERIC(18,2),
  preferential NUMERIC(18,2),
  Remark VARCHAR(255),
  Add_ClientName VARCHAR(50),
  state BOOLEAN DEFAULT TRUE
);
CREATE UNIQUE INDEX ux_Quotation_Head_BillNo ON Quotation_Head (BillNo);
CREATE INDEX ix_Quotation_Head_ClientNo ON Quotation_Head (ClientNo);
CREATE INDEX ix_Quotation_Head_Keyin_Date ON Quotation_Head (Keyin_Date);
-- The heads of a customer's name.
CREATE INDEX ix_Quotation_Head_Add_ClientName ON Quotation_Head (Add_ClientName, id);
-- Every customer name typed on a quotation head, once: a search by a part of
-- the name matches these few names and reads the heads by the whole name
-- through the index above. The triggers add a head's name as it is written;
-- names are never removed, so a name that no head uses any more finds nothing.
CREATE TABLE Quotation_Head_ClientName (
  Add_ClientName VARCHAR(50) PRIMARY KEY
);
--@sqlite CREATE TRIGGER tr_Quotation_Head_ClientName_ins AFTER INSERT ON Quotation_Head WHEN NEW.Add_ClientName IS NOT NULL BEGIN INSERT INTO Quotation_Head_ClientName (Add_ClientName) SELECT NEW.Add_ClientName WHERE NOT EXISTS (SELECT 1 FROM Quotation_Head_ClientName WHERE Add_ClientName = NEW.Add_ClientName); END;
--@sqlite CREATE TRIGGER tr_Quotation_Head_ClientName_upd AFTER UPDATE OF Add_ClientName ON Quotation_Head WHEN NEW.Add_ClientName IS NOT NULL BEGIN INSERT INTO Quotation_Head_ClientName (Add_ClientName) SELECT NEW.Add_ClientName WHERE NOT EXISTS (SELECT 1 FROM Quotation_Head_ClientName WHERE Add_ClientName = NEW.Add_ClientName); END;
--@postgres CREATE FUNCTION fn_Quotation_Head_ClientName() RETURNS trigger AS $$ BEGIN INSERT INTO Quotation_Head_ClientName (Add_ClientName) VALUES (NEW.Add_ClientName) ON CONFLICT DO NOTHING; RETURN NULL; END $$ LANGUAGE plpgsql;
--@postgres CREATE TRIGGER tr_Quotation_Head_ClientName_ins AFTER INSERT ON Quotation_Head FOR EACH ROW WHEN (NEW.Add_ClientName IS NOT NULL) EXECUTE FUNCTION fn_Quotation_Head_ClientName();
--@postgres CREATE TRIGGER tr_Quotation_Head_ClientName_upd AFTER UPDATE OF Add_ClientName ON Quotation_Head FOR EACH ROW WHEN (NEW.Add_ClientName IS NOT NULL AND NEW.Add_ClientName IS DISTINCT FROM OLD.Add_ClientName) EXECUTE FUNCTION fn_Quotation_Head_ClientName();

CREATE TABLE Quotation_Detail (
  id {{AUTOID}},
  HeadNo VARCHAR(20),
  GoodsNo VARCHAR(20),
  QTY NUMERIC(18,4),
  Price NUMERIC(18,2),
  Total_Price NUMERIC(18,2),
  purchase_Price NUMERIC(18,2),
  Gain_Money NUMERIC(18,2),
  Remark VARCHAR(255),
  SortNo INTEGER
);
-- Per-quotation sums read this index alone.
CREATE INDEX ix_Quotation_Detail_HeadNo_sums ON Quotation_Detail (HeadNo, Total_Price, Gain_Money, QTY, purchase_Price);
CREATE INDEX ix_Quotation_Detail_GoodsNo ON Quotation_Detail (GoodsNo);

-- remark is as wide as the quotation's Remark that a new receipt copies.
CREATE TABLE Receipt_Head (
  id {{AUTOID}},
  QuotationNo VARCHAR(50),
  BillNo VARCHAR(50),
  TotalPrice NUMERIC(18,0),
  BillType INTEGER,
  keyin_User VARCHAR(50),
  keyin_Date {{DATETIME}},
  remark VARCHAR(255),
  state BOOLEAN DEFAULT TRUE
);
-- Per-quotation sums and counts by date read this index alone.
CREATE INDEX ix_Receipt_Head_QuotationNo_sums ON Receipt_Head (QuotationNo, keyin_Date, TotalPrice);
CREATE INDEX ix_Receipt_Head_BillNo ON Receipt_Head (BillNo);
-- Receipts in date and amount order read this index alone.
CREATE INDEX ix_Receipt_Head_keyin_Date_sums ON Receipt_Head (keyin_Date, TotalPrice, QuotationNo);

-- Receipt lines belong to the quotation (HeadNo = the quotation's BillNo). Name
-- and size are as wide as the goods columns they are generated from.
CREATE TABLE Receipt_Detail (
  id {{AUTOID}},
  HeadNo VARCHAR(50),
  GoodsClassName VARCHAR(100),
  GoodsClassSize VARCHAR(100),
  GoodsClassUnit VARCHAR(50),
  QTY INTEGER,
  Price INTEGER,
  Total_Price INTEGER,
  Remark VARCHAR(50)
);
CREATE INDEX ix_Receipt_Detail_HeadNo ON Receipt_Detail (HeadNo);

-- Whole-number columns: PostgreSQL rounds a fraction half away from zero as it
-- stores it; SQLite keeps what it is given, so these triggers do the same there.
--@sqlite CREATE TRIGGER tr_Receipt_Head_whole_ins AFTER INSERT ON Receipt_Head BEGIN UPDATE Receipt_Head SET TotalPrice = CAST(ROUND(TotalPrice) AS INTEGER) WHERE id = NEW.id AND TotalPrice <> ROUND(TotalPrice); END;
--@sqlite CREATE TRIGGER tr_Receipt_Head_whole_upd AFTER UPDATE OF TotalPrice ON Receipt_Head BEGIN UPDATE Receipt_Head SET TotalPrice = CAST(ROUND(TotalPrice) AS INTEGER) WHERE id = NEW.id AND TotalPrice <> ROUND(TotalPrice); END;
--@sqlite CREATE TRIGGER tr_Receipt_Detail_whole_ins AFTER INSERT ON Receipt_Detail WHEN typeof(NEW.QTY) NOT IN ('integer', 'null') OR typeof(NEW.Price) NOT IN ('integer', 'null') OR typeof(NEW.Total_Price) NOT IN ('integer', 'null') BEGIN UPDATE Receipt_Detail SET QTY = CAST(ROUND(QTY) AS INTEGER), Price = CAST(ROUND(Price) AS INTEGER), Total_Price = CAST(ROUND(Total_Price) AS INTEGER) WHERE id = NEW.id; END;
--@sqlite CREATE TRIGGER tr_Receipt_Detail_whole_upd AFTER UPDATE OF QTY, Price, Total_Price ON Receipt_Detail BEGIN UPDATE Receipt_Detail SET QTY = CAST(ROUND(QTY) AS INTEGER), Price = CAST(ROUND(Price) AS INTEGER), Total_Price = CAST(ROUND(Total_Price) AS INTEGER) WHERE id = NEW.id; END;

-- The sums of each quotation number that lines or receipts point at, read by
-- the views: the lines' Total_Price, Gain_Money and QTY * purchase_Price and
-- the receipts' TotalPrice, each ROUND(SUM(..), 2) of that number's rows
-- (NULL, or no row at all, where it has none). The triggers below sum a
-- number's rows again whenever a line or receipt of it is added, changed,
-- moved or deleted, whoever writes them. On the server a statement first locks
-- the sums rows of its numbers (in number order) and then sums, so writers of
-- one quotation take turns and the last one sees every committed row.
CREATE TABLE Quotation_Sums (
  HeadNo VARCHAR(50) PRIMARY KEY,
  sum_Goods_Price {{SUM}},
  sum_Gain_Money {{SUM}},
  sum_goods_cost_price {{SUM}},
  sum_payed_money {{SUM}}
) {{WITHOUT_ROWID}};
--@sqlite CREATE TRIGGER tr_Quotation_Sums_lines_ins AFTER INSERT ON Quotation_Detail WHEN NEW.HeadNo IS NOT NULL BEGIN INSERT INTO Quotation_Sums (HeadNo, sum_Goods_Price, sum_Gain_Money, sum_goods_cost_price) SELECT NEW.HeadNo, ROUND(SUM(Total_Price), 2), ROUND(SUM(Gain_Money), 2), ROUND(SUM(QTY * purchase_Price), 2) FROM Quotation_Detail WHERE HeadNo = NEW.HeadNo ON CONFLICT (HeadNo) DO UPDATE SET sum_Goods_Price = excluded.sum_Goods_Price, sum_Gain_Money = excluded.sum_Gain_Money, sum_goods_cost_price = excluded.sum_goods_cost_price; END;
--@sqlite CREATE TRIGGER tr_Quotation_Sums_lines_del AFTER DELETE ON Quotation_Detail WHEN OLD.HeadNo IS NOT NULL BEGIN INSERT INTO Quotation_Sums (HeadNo, sum_Goods_Price, sum_Gain_Money, sum_goods_cost_price) SELECT OLD.HeadNo, ROUND(SUM(Total_Price), 2), ROUND(SUM(Gain_Money), 2), ROUND(SUM(QTY * purchase_Price), 2) FROM Quotation_Detail WHERE HeadNo = OLD.HeadNo ON CONFLICT (HeadNo) DO UPDATE SET sum_Goods_Price = excluded.sum_Goods_Price, sum_Gain_Money = excluded.sum_Gain_Money, sum_goods_cost_price = excluded.sum_goods_cost_price; END;
--@sqlite CREATE TRIGGER tr_Quotation_Sums_lines_upd AFTER UPDATE OF HeadNo, Total_Price, Gain_Money, QTY, purchase_Price ON Quotation_Detail WHEN NEW.HeadNo IS NOT OLD.HeadNo OR NEW.Total_Price IS NOT OLD.Total_Price OR NEW.Gain_Money IS NOT OLD.Gain_Money OR NEW.QTY IS NOT OLD.QTY OR NEW.purchase_Price IS NOT OLD.purchase_Price BEGIN INSERT INTO Quotation_Sums (HeadNo, sum_Goods_Price, sum_Gain_Money, sum_goods_cost_price) SELECT k.no, ROUND(SUM(d.Total_Price), 2), ROUND(SUM(d.Gain_Money), 2), ROUND(SUM(d.QTY * d.purchase_Price), 2) FROM (SELECT NEW.HeadNo AS no UNION SELECT OLD.HeadNo) k LEFT JOIN Quotation_Detail d ON d.HeadNo = k.no WHERE k.no IS NOT NULL GROUP BY k.no ON CONFLICT (HeadNo) DO UPDATE SET sum_Goods_Price = excluded.sum_Goods_Price, sum_Gain_Money = excluded.sum_Gain_Money, sum_goods_cost_price = excluded.sum_goods_cost_price; END;
--@sqlite CREATE TRIGGER tr_Quotation_Sums_receipts_ins AFTER INSERT ON Receipt_Head WHEN NEW.QuotationNo IS NOT NULL BEGIN INSERT INTO Quotation_Sums (HeadNo, sum_payed_money) SELECT NEW.QuotationNo, ROUND(SUM(TotalPrice), 2) FROM Receipt_Head WHERE QuotationNo = NEW.QuotationNo ON CONFLICT (HeadNo) DO UPDATE SET sum_payed_money = excluded.sum_payed_money; END;
--@sqlite CREATE TRIGGER tr_Quotation_Sums_receipts_del AFTER DELETE ON Receipt_Head WHEN OLD.QuotationNo IS NOT NULL BEGIN INSERT INTO Quotation_Sums (HeadNo, sum_payed_money) SELECT OLD.QuotationNo, ROUND(SUM(TotalPrice), 2) FROM Receipt_Head WHERE QuotationNo = OLD.QuotationNo ON CONFLICT (HeadNo) DO UPDATE SET sum_payed_money = excluded.sum_payed_money; END;
--@sqlite CREATE TRIGGER tr_Quotation_Sums_receipts_upd AFTER UPDATE OF QuotationNo, TotalPrice ON Receipt_Head WHEN NEW.QuotationNo IS NOT OLD.QuotationNo OR NEW.TotalPrice IS NOT OLD.TotalPrice BEGIN INSERT INTO Quotation_Sums (HeadNo, sum_payed_money) SELECT k.no, ROUND(SUM(r.TotalPrice), 2) FROM (SELECT NEW.QuotationNo AS no UNION SELECT OLD.QuotationNo) k LEFT JOIN Receipt_Head r ON r.QuotationNo = k.no WHERE k.no IS NOT NULL GROUP BY k.no ON CONFLICT (HeadNo) DO UPDATE SET sum_payed_money = excluded.sum_payed_money; END;
--@postgres CREATE FUNCTION fn_Quotation_Sums_renew(nos VARCHAR[]) RETURNS void SET plan_cache_mode = force_custom_plan AS $$ BEGIN nos := ARRAY(SELECT DISTINCT n FROM unnest(nos) n WHERE n IS NOT NULL ORDER BY n); IF cardinality(nos) = 0 THEN RETURN; END IF; INSERT INTO Quotation_Sums (HeadNo) SELECT unnest(nos) ON CONFLICT DO NOTHING; PERFORM 1 FROM Quotation_Sums WHERE HeadNo = ANY(nos) ORDER BY HeadNo FOR UPDATE; UPDATE Quotation_Sums s SET sum_Goods_Price = d.goods_price, sum_Gain_Money = d.gain_money, sum_goods_cost_price = d.cost_price, sum_payed_money = r.payed_money FROM unnest(nos) k(no) CROSS JOIN LATERAL (SELECT ROUND(SUM(d.Total_Price), 2) AS goods_price, ROUND(SUM(d.Gain_Money), 2) AS gain_money, ROUND(SUM(d.QTY * d.purchase_Price), 2) AS cost_price FROM Quotation_Detail d WHERE d.HeadNo = k.no) d CROSS JOIN LATERAL (SELECT ROUND(SUM(r.TotalPrice), 2) AS payed_money FROM Receipt_Head r WHERE r.QuotationNo = k.no) r WHERE s.HeadNo = k.no; END $$ LANGUAGE plpgsql;
--@postgres CREATE FUNCTION fn_Quotation_Sums_lines() RETURNS trigger AS $$ BEGIN IF TG_OP = 'INSERT' THEN PERFORM fn_Quotation_Sums_renew(ARRAY(SELECT HeadNo FROM new_rows)); ELSIF TG_OP = 'DELETE' THEN PERFORM fn_Quotation_Sums_renew(ARRAY(SELECT HeadNo FROM old_rows)); ELSE PERFORM fn_Quotation_Sums_renew(ARRAY(SELECT o.HeadNo FROM (SELECT id, HeadNo, Total_Price, Gain_Money, QTY, purchase_Price FROM old_rows EXCEPT SELECT id, HeadNo, Total_Price, Gain_Money, QTY, purchase_Price FROM new_rows) o UNION SELECT n.HeadNo FROM (SELECT id, HeadNo, Total_Price, Gain_Money, QTY, purchase_Price FROM new_rows EXCEPT SELECT id, HeadNo, Total_Price, Gain_Money, QTY, purchase_Price FROM old_rows) n)); END IF; RETURN NULL; END $$ LANGUAGE plpgsql;
--@postgres CREATE FUNCTION fn_Quotation_Sums_receipts() RETURNS trigger AS $$ BEGIN IF TG_OP = 'INSERT' THEN PERFORM fn_Quotation_Sums_renew(ARRAY(SELECT QuotationNo FROM new_rows)); ELSIF TG_OP = 'DELETE' THEN PERFORM fn_Quotation_Sums_renew(ARRAY(SELECT QuotationNo FROM old_rows)); ELSE PERFORM fn_Quotation_Sums_renew(ARRAY(SELECT o.QuotationNo FROM (SELECT id, QuotationNo, TotalPrice FROM old_rows EXCEPT SELECT id, QuotationNo, TotalPrice FROM new_rows) o UNION SELECT n.QuotationNo FROM (SELECT id, QuotationNo, TotalPrice FROM new_rows EXCEPT SELECT id, QuotationNo, TotalPrice FROM old_rows) n)); END IF; RETURN NULL; END $$ LANGUAGE plpgsql;
--@postgres CREATE FUNCTION fn_Quotation_Sums_truncate() RETURNS trigger AS $$ BEGIN IF TG_TABLE_NAME = 'quotation_detail' THEN UPDATE Quotation_Sums SET sum_Goods_Price = NULL, sum_Gain_Money = NULL, sum_goods_cost_price = NULL; ELSE UPDATE Quotation_Sums SET sum_payed_money = NULL; END IF; RETURN NULL; END $$ LANGUAGE plpgsql;
--@postgres CREATE TRIGGER tr_Quotation_Sums_lines_ins AFTER INSERT ON Quotation_Detail REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_lines();
--@postgres CREATE TRIGGER tr_Quotation_Sums_lines_upd AFTER UPDATE ON Quotation_Detail REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_lines();
--@postgres CREATE TRIGGER tr_Quotation_Sums_lines_del AFTER DELETE ON Quotation_Detail REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_lines();
--@postgres CREATE TRIGGER tr_Quotation_Sums_lines_trunc AFTER TRUNCATE ON Quotation_Detail FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_truncate();
--@postgres CREATE TRIGGER tr_Quotation_Sums_receipts_ins AFTER INSERT ON Receipt_Head REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_receipts();
--@postgres CREATE TRIGGER tr_Quotation_Sums_receipts_upd AFTER UPDATE ON Receipt_Head REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_receipts();
--@postgres CREATE TRIGGER tr_Quotation_Sums_receipts_del AFTER DELETE ON Receipt_Head REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_receipts();
--@postgres CREATE TRIGGER tr_Quotation_Sums_receipts_trunc AFTER TRUNCATE ON Receipt_Head FOR EACH STATEMENT EXECUTE FUNCTION fn_Quotation_Sums_truncate();

-- ---------------------------------------------------------------------------
-- Order forms and the forms generated from them
-- ---------------------------------------------------------------------------

CREATE TABLE Pelmora_Order_Form_head (
  ID {{AUTOID}},
  Order_Form_Code VARCHAR(20),
  corp_code VARCHAR(20),
  Order_Date {{DATETIME}},
  Send_Date {{DATETIME}},
  PayOver_Date {{DATETIME}},
  Contract_No VARCHAR(30),
  Link_man VARCHAR(30),
  User_name VARCHAR(30),
  Remark_WorkForm VARCHAR(255),
  Remark_ShipmentForm VARCHAR(255),
  Keyin_Date {{DATETIME}},
  isPigeonhole INTEGER DEFAULT 0,
  IsDelete INTEGER DEFAULT 0,
  isPay INTEGER DEFAULT 0,
  earnest NUMERIC(18,2),
  preferential NUMERIC(18,2),
  telephon VARCHAR(50),
  Gain_Customer_Name VARCHAR(50)
);
CREATE UNIQUE INDEX ux_Pelmora_Order_Form_head_code ON Pelmora_Order_Form_head (Order_Form_Code);
CREATE INDEX ix_Pelmora_Order_Form_head_corp ON Pelmora_Order_Form_head (corp_code);

-- Coded columns hold entry numbers of the value list of (this table, column).
CREATE TABLE Pelmora_Order_Form_Detail (
  ID {{AUTOID}},
  Head_Code VARCHAR(20),
  Goods_Code VARCHAR(20),
  Goods_Type INTEGER,
  Goods_name INTEGER,
  Colour INTEGER,
  QTY NUMERIC(18,4),
  Goods_Unit INTEGER,
  Model_Size VARCHAR(50),
  Model_DiJiao VARCHAR(50),
  Model_Lock_Position INTEGER,
  Glass_Technics VARCHAR(50),
  Glass_Type INTEGER,
  Glass_Type2 INTEGER,
  Lock_Size INTEGER,
  Lock_Install_Condition INTEGER,
  Lock_Fittings VARCHAR(255),
  Goods_Status INTEGER DEFAULT 0,
  Remark_WorkForm VARCHAR(255),
  Remark_ShipmentForm VARCHAR(255),
  Price NUMERIC(18,2),
  Total_Price NUMERIC(18,2)
);
CREATE INDEX ix_Pelmora_Order_Form_Detail_head_sums ON Pelmora_Order_Form_Detail (Head_Code, Total_Price);
CREATE UNIQUE INDEX ux_Pelmora_Order_Form_Detail_code ON Pelmora_Order_Form_Detail (Head_Code, Goods_Code);

CREATE TABLE Pelmora_Work_Form_Head (
  id {{AUTOID}},
  Work_Form_Code VARCHAR(20),
  Order_Form_Code VARCHAR(20),
  KeyIn_Date {{DATETIME}},
  KeyIn_Person VARCHAR(50)
);
CREATE INDEX ix_Pelmora_Work_Form_Head_code ON Pelmora_Work_Form_Head (Work_Form_Code);
CREATE INDEX ix_Pelmora_Work_Form_Head_order ON Pelmora_Work_Form_Head (Order_Form_Code);

CREATE TABLE Pelmora_Work_Form_Detail (
  id {{AUTOID}},
  head_Code VARCHAR(20),
  Order_Form_Code VARCHAR(20),
  goods_code VARCHAR(20)
);
CREATE INDEX ix_Pelmora_Work_Form_Detail_head ON Pelmora_Work_Form_Detail (head_Code);
CREATE INDEX ix_Pelmora_Work_Form_Detail_order ON Pelmora_Work_Form_Detail (Order_Form_Code);

CREATE TABLE Pelmora_Ware_Out_Form_Head (
  id {{AUTOID}},
  Ware_Out_Form_Code VARCHAR(20),
  KeyIn_Date {{DATETIME}},
  KeyIn_Person VARCHAR(50)
);
CREATE INDEX ix_Pelmora_Ware_Out_Form_Head_code ON Pelmora_Ware_Out_Form_Head (Ware_Out_Form_Code);

CREATE TABLE Pelmora_Ware_Out_Form_Detail (
  id {{AUTOID}},
  head_code VARCHAR(20),
  DetailNames TEXT,
  Fittings TEXT
);
CREATE INDEX ix_Pelmora_Ware_Out_Form_Detail_head ON Pelmora_Ware_Out_Form_Detail (head_code);

CREATE TABLE Pelmora_Shipment_Form_Head (
  id {{AUTOID}},
  Shipment_Form_Code VARCHAR(20),
  KeyIn_Date {{DATETIME}},
  KeyIn_Person VARCHAR(50),
  RecivePerson_Telephone VARCHAR(50)
);
CREATE INDEX ix_Pelmora_Shipment_Form_Head_code ON Pelmora_Shipment_Form_Head (Shipment_Form_Code);

CREATE TABLE Pelmora_Shipment_Form_Detail (
  id {{AUTOID}},
  head_code VARCHAR(20),
  goods_id VARCHAR(20),
  goods_code VARCHAR(20)
);
CREATE INDEX ix_Pelmora_Shipment_Form_Detail_head ON Pelmora_Shipment_Form_Detail (head_code);

-- ---------------------------------------------------------------------------
-- Expenses (subject "0" transport, "1" wages, "2" sundries, "3" remittance)
-- ---------------------------------------------------------------------------

CREATE TABLE payout (
  id {{AUTOID}},
  paytime {{DATETIME}},
  subject VARCHAR(50),
  totalprice INTEGER,
  remark VARCHAR(50)
);
CREATE INDEX ix_payout_paytime ON payout (paytime);
CREATE INDEX ix_payout_subject ON payout (subject);

-- ---------------------------------------------------------------------------
-- Saved queries. Every column name of a view is unique.
-- ---------------------------------------------------------------------------

-- One row per live quotation (IsDelete 0), with or without lines and receipts.
-- The sums of its lines and receipts are read from Quotation_Sums by number,
-- so no sum is computed at a read and a restriction by customer, number or
-- date reaches them through the key. The computed columns, all rounded to cents:
--   sum_Goods_Price      sum of the lines' Total_Price (goods total)
--   sum_Gain_Money       sum of the lines' Gain_Money
--   sum_goods_cost_price sum of the lines' QTY * purchase_Price
--   sum_payed_money      sum of the receipts' TotalPrice (received)
--   Total_Price          sum_Goods_Price + Freight - preferential (receivable)
--   total_Gain_Money     sum_Gain_Money - preferential
--   Leave_money          Total_Price - sum_payed_money (not yet received)
--   isPayAll             '未收款' nothing received, '部分收款' less than Total_Price,
--                        '已收清' exactly Total_Price, '超额收款' more than that
--   state_desc           '单据生效' when state is true, otherwise '单据失效'
-- Missing amounts count as 0. The live condition is written with OR so that
-- PostgreSQL estimates the rows it keeps.
CREATE VIEW Query_Quotation_Head_list AS
SELECT q.*,
  ROUND(q.Total_Price - q.sum_payed_money, 2) AS Leave_money,
  CASE WHEN q.sum_payed_money <= 0 THEN '未收款'
       WHEN q.sum_payed_money < q.Total_Price THEN '部分收款'
       WHEN q.sum_payed_money = q.Total_Price THEN '已收清'
       ELSE '超额收款' END AS isPayAll,
  CASE WHEN q.state THEN '单据生效' ELSE '单据失效' END AS state_desc
FROM (
  SELECT s.*,
    ROUND(s.sum_Goods_Price + COALESCE(s.Freight, 0) - COALESCE(s.preferential, 0), 2) AS Total_Price,
    ROUND(s.sum_Gain_Money - COALESCE(s.preferential, 0), 2) AS total_Gain_Money
  FROM (
    SELECT h.id, h.BillNo, h.ClientNo, h.Link_man, h.telephon, h.Rummery, h.Country,
      h.Order_Date, h.Send_Date, h.PayOver_Date, h.Keyin_Date, h.Keyin_User,
      h.isPigeonhole, h.IsDelete, h.isPay, h.Freight, h.earnest, h.preferential,
      h.Remark, h.Add_ClientName, h.state,
      COALESCE(m.sum_Goods_Price, 0) AS sum_Goods_Price,
      COALESCE(m.sum_Gain_Money, 0) AS sum_Gain_Money,
      COALESCE(m.sum_goods_cost_price, 0) AS sum_goods_cost_price,
      COALESCE(m.sum_payed_money, 0) AS sum_payed_money
    FROM Quotation_Head h
    LEFT JOIN Quotation_Sums m ON m.HeadNo = h.BillNo
    WHERE (h.IsDelete = 0 OR h.IsDelete IS NULL)
  ) s
) q;

-- The same rows and columns as Query_Quotation_Head_list, for reading every
-- quotation at once in id order (the quotation list when nothing restricts
-- it). The server would join all sums by number and then sort everything by
-- id before the first row; here it walks the heads in id order and looks up
-- each head's sums (the OFFSET 0 keeps the look-up per head), so the first
-- rows come at once.
--@sqlite CREATE VIEW Query_Quotation_Head_all AS SELECT * FROM Query_Quotation_Head_list ORDER BY id;
--@postgres CREATE VIEW Query_Quotation_Head_all AS
--@postgres SELECT q.*,
--@postgres   ROUND(q.Total_Price - q.sum_payed_money, 2) AS Leave_money,
--@postgres   CASE WHEN q.sum_payed_money <= 0 THEN '未收款'
--@postgres        WHEN q.sum_payed_money < q.Total_Price THEN '部分收款'
--@postgres        WHEN q.sum_payed_money = q.Total_Price THEN '已收清'
--@postgres        ELSE '超额收款' END AS isPayAll,
--@postgres   CASE WHEN q.state THEN '单据生效' ELSE '单据失效' END AS state_desc
--@postgres FROM (
--@postgres   SELECT s.*,
--@postgres     ROUND(s.sum_Goods_Price + COALESCE(s.Freight, 0) - COALESCE(s.preferential, 0), 2) AS Total_Price,
--@postgres     ROUND(s.sum_Gain_Money - COALESCE(s.preferential, 0), 2) AS total_Gain_Money
--@postgres   FROM (
--@postgres     SELECT h.id, h.BillNo, h.ClientNo, h.Link_man, h.telephon, h.Rummery, h.Country,
--@postgres       h.Order_Date, h.Send_Date, h.PayOver_Date, h.Keyin_Date, h.Keyin_User,
--@postgres       h.isPigeonhole, h.IsDelete, h.isPay, h.Freight, h.earnest, h.preferential,
--@postgres       h.Remark, h.Add_ClientName, h.state,
--@postgres       COALESCE(m.sum_Goods_Price, 0) AS sum_Goods_Price,
--@postgres       COALESCE(m.sum_Gain_Money, 0) AS sum_Gain_Money,
--@postgres       COALESCE(m.sum_goods_cost_price, 0) AS sum_goods_cost_price,
--@postgres       COALESCE(m.sum_payed_money, 0) AS sum_payed_money
--@postgres     FROM Quotation_Head h
--@postgres     LEFT JOIN LATERAL (SELECT m.* FROM Quotation_Sums m WHERE m.HeadNo = h.BillNo OFFSET 0) m ON TRUE
--@postgres     WHERE (h.IsDelete = 0 OR h.IsDelete IS NULL)
--@postgres   ) s
--@postgres ) q;

-- One row per goods record with its unit's name and its supplier (the first
-- supplier row of its code).
CREATE VIEW Query_Goods_With_Corp_Unit AS
SELECT g.code, g.Goods_name, g.Goods_size, u.Unit_name, g.Corp_Goods_Code,
  p.provider_name, p.Corp_code
FROM goods g
LEFT JOIN unit u ON u.unit_code = g.Goods_unit
LEFT JOIN Provider p ON p.Corp_code = g.Provide_corp
  AND NOT EXISTS (SELECT 1 FROM Provider p2 WHERE p2.Corp_code = p.Corp_code AND p2.ID < p.ID);

-- One row per quotation head with its customer and its totals, for the prints.
-- The names stay clear of the line and receipt columns that the prints select
-- beside it (no id; the head's Remark is Head_Remark). The totals are those of
-- Query_Quotation_Head_list (empty for a deleted quotation), from the same sums.
--   Client_Name  the name typed on the quotation, else the linked customer's name
CREATE VIEW Query_tmp AS
SELECT h.BillNo, h.ClientNo, h.Link_man, h.telephon, h.Rummery, h.Country,
  h.Order_Date, h.Send_Date, h.PayOver_Date, h.Keyin_Date, h.Keyin_User,
  h.isPigeonhole, h.IsDelete, h.isPay, h.Freight, h.earnest, h.preferential,
  h.Remark AS Head_Remark, h.Add_ClientName, h.state,
  COALESCE(NULLIF(h.Add_ClientName, ''), c.Linkman_name) AS Client_Name,
  c.Corp_name AS Client_Corp_Name,
  c.Corp_address AS Client_Address,
  c.LinkMan_mobile AS Client_Mobile,
  c.LinkMan_Telephone AS Client_Telephone,
  c.Linkman_Fax AS Client_Fax,
  c.Linkman_Email AS Client_Email,
  c.Linkman_country AS Client_Country,
  CASE WHEN (h.IsDelete = 0 OR h.IsDelete IS NULL) THEN COALESCE(m.sum_Goods_Price, 0) END AS Head_Goods_Price,
  CASE WHEN (h.IsDelete = 0 OR h.IsDelete IS NULL) THEN ROUND(COALESCE(m.sum_Goods_Price, 0) + COALESCE(h.Freight, 0) - COALESCE(h.preferential, 0), 2) END AS Head_Total_Price,
  CASE WHEN (h.IsDelete = 0 OR h.IsDelete IS NULL) THEN COALESCE(m.sum_payed_money, 0) END AS Head_Payed_Money,
  CASE WHEN (h.IsDelete = 0 OR h.IsDelete IS NULL) THEN ROUND(ROUND(COALESCE(m.sum_Goods_Price, 0) + COALESCE(h.Freight, 0) - COALESCE(h.preferential, 0), 2) - COALESCE(m.sum_payed_money, 0), 2) END AS Head_Leave_Money
FROM Quotation_Head h
LEFT JOIN Client c ON c.Corp_code = h.ClientNo
  AND NOT EXISTS (SELECT 1 FROM Client c2 WHERE c2.Corp_code = c.Corp_code AND c2.ID < c.ID)
LEFT JOIN Quotation_Sums m ON m.HeadNo = h.BillNo;

-- One row per order-form line with the entry names of its coded columns, its
-- order form's head and the order form's customer, for the shipment print.
-- head_code is the line's Head_Code; the head's own columns carry the prefix Head_.
CREATE VIEW Query_Order_form_GoodsAll AS
SELECT l.ID, l.Head_Code AS head_code, l.Goods_Code, l.Goods_Type, l.Goods_name, l.Colour,
  l.QTY, l.Goods_Unit, l.Model_Size, l.Model_DiJiao, l.Model_Lock_Position,
  l.Glass_Technics, l.Glass_Type, l.Glass_Type2, l.Lock_Size, l.Lock_Install_Condition,
  l.Lock_Fittings, l.Goods_Status, l.Remark_WorkForm, l.Remark_ShipmentForm, l.Price, l.Total_Price,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'goods_type' AND d.StatusValue = CAST(l.Goods_Type AS VARCHAR(20))) AS Goods_Type_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'goods_name' AND d.StatusValue = CAST(l.Goods_name AS VARCHAR(20))) AS Goods_Name_Text,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'colour' AND d.StatusValue = CAST(l.Colour AS VARCHAR(20))) AS Colour_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'goods_unit' AND d.StatusValue = CAST(l.Goods_Unit AS VARCHAR(20))) AS Goods_Unit_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'model_lock_position' AND d.StatusValue = CAST(l.Model_Lock_Position AS VARCHAR(20))) AS Model_Lock_Position_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'glass_type' AND d.StatusValue = CAST(l.Glass_Type AS VARCHAR(20))) AS Glass_Type_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'glass_type2' AND d.StatusValue = CAST(l.Glass_Type2 AS VARCHAR(20))) AS Glass_Type2_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'lock_size' AND d.StatusValue = CAST(l.Lock_Size AS VARCHAR(20))) AS Lock_Size_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'lock_install_condition' AND d.StatusValue = CAST(l.Lock_Install_Condition AS VARCHAR(20))) AS Lock_Install_Condition_Name,
  (SELECT MIN(d.StatusName) FROM Sys_Status_Describe d, Sys_Status_Describe_head vh WHERE d.ParamentName = vh.paramentName AND LOWER(vh.TableName) = 'pelmora_order_form_detail' AND LOWER(vh.FieldName) = 'goods_status' AND d.StatusValue = CAST(l.Goods_Status AS VARCHAR(20))) AS Goods_Status_Name,
  h.corp_code AS Head_Corp_Code,
  h.Order_Date AS Head_Order_Date,
  h.Send_Date AS Head_Send_Date,
  h.PayOver_Date AS Head_PayOver_Date,
  h.Contract_No AS Head_Contract_No,
  h.Link_man AS Head_Link_man,
  h.User_name AS Head_User_name,
  h.Keyin_Date AS Head_Keyin_Date,
  h.telephon AS Head_telephon,
  h.Gain_Customer_Name AS Head_Gain_Customer_Name,
  h.earnest AS Head_earnest,
  h.preferential AS Head_preferential,
  h.Remark_ShipmentForm AS Head_Remark_ShipmentForm,
  cp.Corp_name AS Customer_Name,
  cp.boss_name AS Customer_Boss_Name,
  cp.Boss_mobile AS Customer_Boss_Mobile
FROM Pelmora_Order_Form_Detail l
LEFT JOIN Pelmora_Order_Form_head h ON h.Order_Form_Code = l.Head_Code
LEFT JOIN customer_provider cp ON cp.id = (SELECT MIN(c2.id) FROM customer_provider c2 WHERE c2.corp_code = h.corp_code);
