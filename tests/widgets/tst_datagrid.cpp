#include "AppError.h"
#include "BatchTableModel.h"
#include "DataGrid.h"
#include "Database.h"
#include "GridCustomFilterDialog.h"
#include "GridTextDelegate.h"
#include "GuiSupport.h"
#include "Public_data_model.h"
#include "ScriptedPrompter.h"
#include "TestBook.h"
#include "public_Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// The shared list grid over a real table, on every engine.
class tst_DataGrid : public QObject {
    Q_OBJECT

    struct Fixture {
        TestBook book;
        BatchTableModel model;
        DataGrid grid;
        int code, name, unit, price, day, price2;

        explicit Fixture(const QString& engine) : book(engine)
        {
            const QString autoId = book.isPostgres() ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
            const QString date = book.isPostgres() ? "TIMESTAMP" : "DATETIME";
            Database::exec(book.db(), "CREATE TABLE Grid_Row (id " + autoId
                                          + ", Code VARCHAR(20), Name VARCHAR(50), Unit_Code VARCHAR(20),"
                                            " Price NUMERIC(18,2), Key_Date " + date + ")");
            struct R { const char* code; const char* name; const char* unit; const char* price; const char* day; };
            const R rows[] = {{"00007", "Apple", "UN001", "0.10", "2024-03-01 00:00:00"},
                              {"00012", "apricot", "UN002", "0.20", "2024-03-05 18:30:00"},
                              {"00100", "Banana", "UN001", "1.05", "2024-03-06 09:00:00"},
                              {"00020", "橙子", nullptr, nullptr, nullptr}};
            for (const R& r : rows)
                Database::exec(book.db(),
                               "insert into grid_row (code, name, unit_code, price, key_date) values (?,?,?,?,?)",
                               {r.code, QString::fromUtf8(r.name), r.unit ? QVariant(r.unit) : QVariant(),
                                r.price ? QVariant(QString(r.price)) : QVariant(),
                                r.day ? QVariant(QDateTime::fromString(r.day, "yyyy-MM-dd hh:mm:ss")) : QVariant()});
            for (const auto& [c, n] : {std::pair{"UN001", "个"}, {"UN002", "箱"}})
                Database::exec(book.db(), "insert into unit (unit_code, unit_name) values (?,?)", {c, QString::fromUtf8(n)});
            DataModule1->ADOTable_Unit()->select();

            model.setTable("Grid_Row");
            model.select();
            code = grid.addColumn("colCode", "CODE", "编号");
            name = grid.addColumn("colName", "name", "名称");
            unit = grid.addColumn("colUnit", "unit_code", "单位");
            price = grid.addColumn("colPrice", "price", "单价");
            day = grid.addColumn("colDay", "key_date", "日期");
            price2 = grid.addColumn("colPrice2", "price", "单价2", false);  // one field, two columns
            grid.setColumnLookup(unit, GridLookup::units(&grid));
            grid.setColumnFormat(price, "0.00");
            grid.setColumnFormat(day, "yyyy-MM-dd");
            grid.setFooterSummary(code, GridSummary::Count, "0 条记录");
            grid.setFooterSummary(price, GridSummary::Sum, "合计：0.00");
            grid.setSourceModel(&model);
            grid.setMultiSelect(true);
            grid.resize(700, 300);
        }

        QStringList shown(int column) const
        {
            QStringList out;
            for (int r = 0; r < grid.rowCountShown(); ++r)
                out << grid.displayText(r, column);
            return out;
        }
    };

    static GridFilter search(const QList<int>& columns, const QString& text)
    {
        GridFilter f;
        f.orGroup = true;
        for (int c : columns)
            f.conditions << GridCondition{c, GridOp::Like, "%" + text + "%", {}, {}};
        return f;
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }

    void columnsLookupsAndFooters()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        QCOMPARE(f.grid.rowCountShown(), 4);
        QCOMPARE(f.grid.footerText(f.code), QString("4 条记录"));
        // An exact sum: 0.10 + 0.20 + 1.05, no binary rounding.
        QCOMPARE(f.grid.footerText(f.price), QString("合计：1.35"));
        QCOMPARE(f.shown(f.unit), QStringList({"个", "箱", "个", ""}));
        QCOMPARE(f.shown(f.price), QStringList({"0.10", "0.20", "1.05", ""}));
        QCOMPARE(f.shown(f.day), QStringList({"2024-03-01", "2024-03-05", "2024-03-06", ""}));
        QVERIFY(!f.grid.isColumnVisible(f.price2));
        QCOMPARE(f.grid.displayText(2, f.price2), QString("1.05"));

        // A unit renamed in the shared unit table shows at once, before it is saved.
        BatchTableModel* units = DataModule1->ADOTable_Unit();
        units->setValue(0, "unit_name", "只");
        QCOMPARE(f.shown(f.unit).first(), QString("只"));
        units->revertAll();

        // Rows appended and removed in the source follow in the grid and its footers.
        const int r = f.model.appendRow();
        f.model.setValue(r, "price", "2.5");
        QCOMPARE(f.grid.footerText(f.code), QString("5 条记录"));
        QCOMPARE(f.grid.footerText(f.price), QString("合计：3.85"));
        f.model.removeRowList({0});
        QCOMPARE(f.grid.footerText(f.price), QString("合计：3.75"));
    }

    // A footer's sum is read from the rows once, kept while the footer is
    // painted again, and read anew after each change of the rows or values.
    void footerSumKeptUntilTheRowsChange()
    {
        struct Counting : QStandardItemModel {
            using QStandardItemModel::QStandardItemModel;
            mutable int reads = 0;
            QVariant data(const QModelIndex& i, int role) const override
            {
                reads += role == Qt::EditRole;
                return QStandardItemModel::data(i, role);
            }
        } source(0, 2);
        source.setHorizontalHeaderLabels({"code", "amount"});
        for (const auto& [c, a] : {std::pair{"A", "1.10"}, {"B", "2.25"}, {"C", "-0.05"}})
            source.appendRow({new QStandardItem(c), new QStandardItem(a)});
        DataGrid grid;
        const int code = grid.addColumn("colCode", "code", "编号");
        const int amount = grid.addColumn("colAmount", "amount", "金额");
        grid.setFooterSummary(amount, GridSummary::Sum, "合计：0.00");
        grid.setSourceModel(&source);
        QCOMPARE(grid.footerText(amount), QString("合计：3.30"));
        source.reads = 0;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(grid.footerText(amount), QString("合计：3.30"));
        QCOMPARE(source.reads, 0);

        const struct {
            const char* change;
            std::function<void()> apply;
            const char* shown;
        } changes[] = {
            {"value", [&] { source.setData(source.index(1, 1), "3.25"); }, "合计：4.30"},
            {"row added", [&] { source.appendRow({new QStandardItem("D"), new QStandardItem("10")}); }, "合计：14.30"},
            {"row removed", [&] { source.removeRow(0); }, "合计：13.20"},
            {"filtered", [&] { grid.setFilter(search({code}, "C")); }, "合计：-0.05"},
            {"filter cleared", [&] { grid.clearFilter(); }, "合计：13.20"},
            {"format", [&] { grid.setFooterSummary(amount, GridSummary::Sum, "合计：0.0"); }, "合计：13.2"},
            {"rows replaced", [&] {
                 source.removeRows(0, source.rowCount());
                 source.appendRow({new QStandardItem("E"), new QStandardItem("0.5")});
             }, "合计：0.5"},
        };
        for (const auto& c : changes) {
            c.apply();
            QVERIFY2(grid.footerText(amount) == QString::fromUtf8(c.shown), c.change);
            source.reads = 0;
            QVERIFY2(grid.footerText(amount) == QString::fromUtf8(c.shown), c.change);
            QVERIFY2(source.reads == 0, c.change);
        }
    }

    void valueListAndGoodsLookups()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        // A value list bound to a (table, field) pair in any letter case.
        GridLookup* subjects = GridLookup::valueList("PAYOUT", "Subject", &f.grid);
        QCOMPARE(subjects->text("2"), QString("日杂费"));
        QCOMPARE(subjects->text(3), QString("汇款"));
        QCOMPARE(subjects->text("9"), QString("9"));  // an unknown key shows itself
        QCOMPARE(subjects->text(QVariant()), QString());
        Database::exec(f.book.db(), "insert into goods (code, Goods_name) values ('SP00000001', '门锁')");
        GridLookup* goods = GridLookup::goods(&f.grid);
        QCOMPARE(goods->text("SP00000001"), QString("门锁"));
        // Names are checked against the schema, not sent.
        QVERIFY_THROWS_EXCEPTION(AppError, GridLookup::table("goods", "code", "name from goods; --"));
        // A key given twice shows its first text.
        GridLookup pairs;
        pairs.setItems({{"A", "甲"}, {"B", "乙"}, {"A", "丙"}, {"B", "丁"}, {"C", "戊"}});
        QCOMPARE((QStringList{pairs.text("A"), pairs.text("B"), pairs.text("C")}), (QStringList{"甲", "乙", "戊"}));
    }

    // A look-up given a part of its texts reads the rest, once, when a key
    // it does not know is first asked for: by a cell being painted, a sort,
    // or its list.
    void lookupReadsTheRestWhenAsked()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        const QList<QPair<QString, QString>> all{{"00007", "甲"}, {"00012", "乙"}, {"00100", "丙"}};
        auto* lookup = new GridLookup(&f.grid);
        int loads = 0;
        const auto rest = [&] {
            ++loads;
            lookup->setItems(all);
        };
        lookup->setItems({{"00007", "甲"}, {"00012", "乙"}}, rest);
        f.grid.setColumnLookup(f.name, lookup);
        f.grid.setColumnReadOnly(f.name, true);
        // Rows in id order: 00007, 00012, 00100, 00020; the column shows codes.
        const int nameField = f.model.fieldIndex("name");
        for (int r = 0; r < 4; ++r)
            f.model.setValue(r, nameField, f.model.value(r, f.model.fieldIndex("code")));

        QCOMPARE(f.grid.displayText(0, f.name), QString("甲"));
        QCOMPARE(f.grid.displayText(1, f.name), QString("乙"));
        QCOMPARE(lookup->text(QVariant()), QString());
        QCOMPARE(loads, 0);
        // The first row with a code not known: painted, it reads the rest.
        f.grid.show();
        QVERIFY(GuiSupport::saveShot(&f.grid, "lookup-rest"));
        QCOMPARE(loads, 1);
        QCOMPARE(f.shown(f.name), QStringList({"甲", "乙", "丙", "00020"}));
        QCOMPARE(lookup->text("00099"), QString("00099"));  // known to be unknown: not read again
        QCOMPARE(loads, 1);

        // The list asked for: read first.
        lookup->setItems({{"00007", "甲"}}, rest);
        QCOMPARE(lookup->items(), all);
        QCOMPARE(loads, 2);
        // Set again from elsewhere: nothing more to read.
        lookup->setItems({{"00007", "甲"}}, rest);
        lookup->setItems({{"00007", "甲"}});
        QCOMPARE(lookup->text("00012"), QString("00012"));
        QCOMPARE(loads, 2);

        // A failed read is shown once the paint is over, and not tried again.
        ScriptedPrompter prompter;
        int failed = 0;
        lookup->setItems({{"00007", "甲"}}, [&] {
            ++failed;
            throw DbError(QStringLiteral("数据库操作失败：gone"));
        });
        QVERIFY(GuiSupport::saveShot(&f.grid, "lookup-failed"));
        QCOMPARE(failed, 1);
        QCOMPARE(f.grid.displayText(1, f.name), QString("00012"));
        QTRY_COMPARE(prompter.texts(), QStringList{QStringLiteral("数据库操作失败：gone")});
        QCOMPARE(lookup->text("00100"), QString("00100"));
        QCOMPARE(failed, 1);
    }

    void sortingAndSelection()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        f.grid.setSortColumn(f.code, Qt::DescendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"00100", "00020", "00012", "00007"}));
        f.grid.setSortColumn(f.price, Qt::AscendingOrder);  // numbers as numbers, blanks first
        QCOMPARE(f.shown(f.code), QStringList({"00020", "00007", "00012", "00100"}));

        // The selection helpers answer in grid order, with source rows.
        f.grid.selectSourceRows({2, 0});
        QCOMPARE(f.grid.selectedCount(), 2);
        QCOMPARE(f.grid.selectedValues("Code"), QVariantList({"00007", "00100"}));
        // Re-sorting keeps the selected rows.
        f.grid.setSortColumn(f.code, Qt::DescendingOrder);
        QCOMPARE(f.grid.selectedValues("code"), QVariantList({"00100", "00007"}));
        f.grid.setCurrentSourceRow(1);
        QCOMPARE(f.grid.currentSourceRow(), 1);
        QCOMPARE(f.grid.selectedValues("code"), QVariantList({"00012"}));
    }

    void filtersAndFilterBar()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        // A search: OR of like-conditions, letter case ignored, on the loaded rows.
        f.grid.setFilter(search({f.code, f.name}, "AP"));
        QCOMPARE(f.shown(f.name), QStringList({"Apple", "apricot"}));
        QCOMPARE(f.grid.footerText(f.code), QString("2 条记录"));
        QCOMPARE(f.grid.filterText(), QString("编号 类似 '%AP%' 或 名称 类似 '%AP%'"));
        f.grid.setFilter(search({f.code, f.name}, "1"));
        QCOMPARE(f.shown(f.code), QStringList({"00012", "00100"}));
        // A look-up column filters on the text it shows.
        f.grid.setFilter(search({f.unit}, "箱"));
        QCOMPARE(f.shown(f.code), QStringList({"00012"}));

        // Switched off and on from the filter bar's check box.
        f.grid.setFilterActive(false);
        QCOMPARE(f.grid.rowCountShown(), 4);
        f.grid.setFilterActive(true);
        QCOMPARE(f.grid.rowCountShown(), 1);
        // A new filter is active even when the last one was switched off.
        f.grid.setFilterActive(false);
        f.grid.setFilter(search({f.unit}, "个"));
        QVERIFY(f.grid.isFilterActive());
        QCOMPARE(f.grid.rowCountShown(), 2);

        // A date range: both days included, whatever the time of day.
        GridFilter between;
        between.conditions << GridCondition{f.day, GridOp::Between, QDate(2024, 3, 1), QDate(2024, 3, 5),
                                            "2024-03-01;2024-03-05"};
        f.grid.setFilter(between);
        QCOMPARE(f.shown(f.code), QStringList({"00007", "00012"}));
        QCOMPARE(f.grid.filterText(), QString("日期 介于 2024-03-01;2024-03-05"));
        f.grid.clearFilter();
        QCOMPARE(f.grid.rowCountShown(), 4);
        QVERIFY(f.grid.filterText().isEmpty());
    }

    // A search finds what the cells show, on rows as loaded and as edited:
    // letter case ignored (full-width letters only among themselves), whole
    // code points, "%" and "_" typed as wildcards, formatted numbers and dates.
    void searchMatchesShownTexts()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        const struct {
            const char* code;
            const char* name;
        } extra[] = {{"K1", "ABC公司"}, {"K2", "abc"},    {"K3", "ＡＢＣ"}, {"K4", "吉𠮷野"}, {"K5", "好😀"},
                     {"K6", "100%纯"},  {"K7", "a_b"},    {"K8", nullptr}, {"K9", ""},        {"K10", "Straße"}};
        for (const auto& e : extra)
            Database::exec(f.book.db(), "insert into grid_row (code, name) values (?,?)",
                           {e.code, e.name ? QVariant(QString::fromUtf8(e.name)) : QVariant()});
        f.model.select();
        const QStringList all{"00007", "00012", "00100", "00020", "K1", "K2", "K3",
                              "K4",    "K5",    "K6",    "K7",    "K8", "K9", "K10"};
        const struct {
            const char* text;
            QStringList codes;
        } cases[] = {{"abc", {"K1", "K2"}},
                     {"ＡＢＣ", {"K3"}},
                     {"ａｂｃ", {"K3"}},
                     {"APP", {"00007"}},
                     {"apple ", {}},
                     {"𠮷", {"K4"}},
                     {"😀", {"K5"}},
                     {"ß", {"K10"}},
                     {"ss", {}},
                     {"100", {"00100", "K6"}},
                     {"0%", {"00007", "00012", "00100", "00020", "K6", "K10"}},
                     {"a_b", {"K7"}},
                     {"%", all},
                     {".1", {"00007"}},        // price shown as 0.10
                     {"03-05", {"00012"}},     // date shown as 2024-03-05
                     {"2024-03-0", {"00007", "00012", "00100"}}};
        auto found = [&] {
            QStringList codes = f.shown(f.code);
            codes.sort();
            return codes;
        };
        for (const auto& c : cases) {
            f.grid.setFilter(search({f.code, f.name, f.price, f.day}, QString::fromUtf8(c.text)));
            QStringList expected = c.codes;
            expected.sort();
            QVERIFY2(found() == expected, c.text);
        }
        // Edited rows are searched with their new texts.
        for (int r = 0; r < f.model.rowCount(); ++r)
            if (f.model.value(r, "code").toString() == "K2")
                f.model.setValue(r, "name", "xyz");
        f.grid.setFilter(search({f.code, f.name}, "ABC"));
        QCOMPARE(found(), QStringList({"K1"}));
        f.grid.setFilter(search({f.code, f.name}, "XY"));
        QCOMPARE(found(), QStringList({"K2"}));
    }

    // Rows as loaded sort like edited ones: codes in character order, names by
    // the collator (pinyin under a Chinese locale), equal names in their order
    // both ways.
    void loadedRowsSortByCollation()
    {
        QFETCH_GLOBAL(QString, engine);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        Fixture f(engine);
        Database::exec(f.book.db(), "delete from grid_row");
        const struct {
            const char* code;
            const char* name;
        } rows[] = {{"C9", "张三"}, {"C10", "李四"}, {"C1", "王五"}, {"C2", "阿明"}, {"C3", "李四"}};
        for (const auto& r : rows)
            Database::exec(f.book.db(), "insert into grid_row (code, name) values (?,?)",
                           {r.code, QString::fromUtf8(r.name)});
        f.model.select();
        QCOMPARE(f.model.rowState(0), BatchTableModel::RowState::Unchanged);
        const struct {
            int column;
            Qt::SortOrder order;
            QStringList codes;
        } cases[] = {{f.code, Qt::AscendingOrder, {"C1", "C10", "C2", "C3", "C9"}},
                     {f.code, Qt::DescendingOrder, {"C9", "C3", "C2", "C10", "C1"}},
                     {f.name, Qt::AscendingOrder, {"C2", "C10", "C3", "C1", "C9"}},
                     {f.name, Qt::DescendingOrder, {"C9", "C1", "C10", "C3", "C2"}}};
        for (const auto& c : cases) {
            f.grid.setSortColumn(c.column, c.order);
            QCOMPARE(f.shown(f.code), c.codes);
        }
        // Letter case is a difference of the third level: b before B under
        // the collator, whatever the order of their code points.
        Database::exec(f.book.db(), "delete from grid_row");
        for (const char* code : {"B2", "b2", "A1", "a1"})
            Database::exec(f.book.db(), "insert into grid_row (code) values (?)", {code});
        f.model.select();
        f.grid.setSortColumn(f.code, Qt::AscendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"a1", "A1", "b2", "B2"}));
        // Loaded in the order of the sort or its reverse, equal codes included.
        Database::exec(f.book.db(), "delete from grid_row");
        for (const auto& [code, name] : {std::pair{"K1", "a"}, {"K2", "b"}, {"K2", "c"}, {"K3", "d"}})
            Database::exec(f.book.db(), "insert into grid_row (code, name) values (?,?)", {code, name});
        f.model.select();
        f.grid.setSortColumn(f.code, Qt::DescendingOrder);
        QCOMPARE(f.shown(f.name), QStringList({"d", "b", "c", "a"}));
        f.grid.setSortColumn(f.code, Qt::AscendingOrder);
        QCOMPARE(f.shown(f.name), QStringList({"a", "b", "c", "d"}));
        f.grid.setSortColumn(f.name, Qt::DescendingOrder);
        QCOMPARE(f.shown(f.name), QStringList({"d", "c", "b", "a"}));
        // Longer lists: nearly in order (a few rows moved to the end, a
        // repeated code) and shuffled, both ways; ties in their first order.
        for (bool shuffled : {false, true}) {
            QStringList codes;
            for (int i = 0; i < 300; ++i)
                codes << QString("C%1").arg(shuffled ? (i * 7919) % 300 : i, 3, 10, QChar('0'));
            if (!shuffled)
                for (int moved : {250, 120, 50})
                    codes << codes.takeAt(moved);
            codes[10] = codes[11];
            Database::exec(f.book.db(), "delete from grid_row");
            QSqlDatabase db = f.book.db();
            db.transaction();
            for (int i = 0; i < codes.size(); ++i)
                Database::exec(db, "insert into grid_row (id, code, name) values (?,?,?)",
                               {i + 1000, codes[i], QString("n%1").arg(i)});
            db.commit();
            f.model.setSort("id");
            f.model.select();
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                QList<int> expected;
                for (int i = 0; i < codes.size(); ++i)
                    expected << i;
                std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                    return order == Qt::AscendingOrder ? codes[a] < codes[b] : codes[b] < codes[a];
                });
                QStringList names;
                for (int i : expected)
                    names << QString("n%1").arg(i);
                f.grid.setSortColumn(f.code, order);
                QCOMPARE(f.shown(f.name), names);
            }
        }
    }

    // Characters outside the BMP are searched whole; "_" stands for one of them.
    void likeMatchesWholeCodePoints()
    {
        QFETCH_GLOBAL(QString, engine);
        QTest::failOnWarning(QRegularExpression(".*"));
        Fixture f(engine);
        f.model.setValue(0, "name", QString::fromUtf8("吉𠮷野"));
        f.model.setValue(1, "name", QString::fromUtf8("好😀"));
        f.model.setValue(2, "name", QString::fromUtf8("😀😁"));
        const struct {
            const char* pattern;
            QStringList codes;
        } cases[] = {{"%𠮷%", {"00007"}},
                     {"%😀%", {"00012", "00100"}},
                     {"好_", {"00012"}},       // one emoji is one character
                     {"__", {"00012", "00100", "00020"}},
                     {"%😁", {"00100"}},
                     {"%\\.*%", {}}};
        for (const auto& c : cases) {
            GridFilter like;
            like.conditions << GridCondition{f.name, GridOp::Like, QString::fromUtf8(c.pattern), {}, {}};
            f.grid.setFilter(like);
            QCOMPARE(f.shown(f.code), c.codes);
        }
    }

    // Under a Chinese locale names sort by pinyin (阿 li wang zhang), not by
    // code point (张 李 王 阿); lookup columns sort by the name they show.
    void chineseNamesSortByCollation()
    {
        QFETCH_GLOBAL(QString, engine);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        Fixture f(engine);
        const struct {
            const char* code;
            const char* name;
        } extra[] = {{"C1", "张三"}, {"C2", "李四"}, {"C3", "王五"}, {"C4", "阿明"}};
        GridFilter only;
        only.conditions << GridCondition{f.code, GridOp::Like, QStringLiteral("%c%"), {}, {}};
        for (const auto& e : extra) {
            const int r = f.model.appendRow();
            f.model.setValue(r, "code", e.code);
            f.model.setValue(r, "name", QString::fromUtf8(e.name));
        }
        f.grid.setFilter(only);
        f.grid.setSortColumn(f.name, Qt::AscendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"C4", "C2", "C3", "C1"}));
        f.grid.setSortColumn(f.name, Qt::DescendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"C1", "C3", "C2", "C4"}));
        // 个 (ge) before 箱 (xiang), blanks first.
        f.grid.clearFilter();
        f.grid.setSortColumn(f.unit, Qt::AscendingOrder);
        QCOMPARE(f.shown(f.code).mid(5), QStringList({"00007", "00100", "00012"}));
    }

    // Blanks first, then numbers by value, dates by time, texts by collation;
    // descending turns it round with blanks last; equal keys keep their order.
    void sortOrderOfMixedAndEmptyValues()
    {
        QFETCH_GLOBAL(QString, engine);
        // Texts collate by the user's locale; English here, whatever the test machine runs.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        Fixture f(engine);
        const struct {
            const char* code;
            QVariant name, price;
        } extra[] = {{"X4", QString(""), QString("10")},
                     {"X5", QString("10"), QString("")},
                     {"X6", QString("9"), QString("-3")},
                     {"X7", QVariant(), QString("1.05")}};
        for (const auto& e : extra) {
            const int r = f.model.appendRow();
            f.model.setValue(r, "code", e.code);
            f.model.setValue(r, "name", e.name);
            f.model.setValue(r, "price", e.price);
        }
        f.grid.setSortColumn(f.name, Qt::AscendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"X4", "X7", "X5", "X6", "00007", "00012", "00100", "00020"}));
        f.grid.setSortColumn(f.name, Qt::DescendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"00020", "00100", "00012", "00007", "X6", "X5", "X4", "X7"}));
        // 10 after 1.05 (not as text); the two 1.05 keep their order.
        f.grid.setSortColumn(f.price, Qt::AscendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"00020", "X5", "X6", "00007", "00012", "00100", "X7", "X4"}));
        f.grid.setSortColumn(f.day, Qt::DescendingOrder);
        QCOMPARE(f.shown(f.code).mid(0, 3), QStringList({"00100", "00012", "00007"}));
        // A look-up column sorts on the text it shows.
        f.grid.setSortColumn(f.unit, Qt::AscendingOrder);
        QCOMPARE(f.shown(f.code), QStringList({"00020", "X4", "X5", "X6", "X7", "00007", "00100", "00012"}));
    }

    // The row hook colours a row from its values and wins over the column's
    // content style; a failing hook leaves the grid's own colours.
    void rowAndColumnStyles()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        f.grid.setColumnContentStyle(f.code, "cxStyle11");
        f.grid.setRowStyleHook([&f](int sourceRow) {
            GridRowStyle s;
            const QVariant code = f.model.value(sourceRow, "code");
            if (code == "00012")
                s.background = Qt::red;
            if (code == "00100")
                s.text = Qt::blue;
            if (code == "00020")
                throw AppError("hook");
            return s;
        });
        f.grid.setSortColumn(f.code, Qt::DescendingOrder);  // 00100, 00020, 00012, 00007
        GridModel* g = f.grid.gridModel();
        auto colour = [&](int row, int column, int role) {
            const QVariant v = g->index(row, column).data(role);
            return v.isValid() ? v.value<QBrush>().color().name() : QString("-");
        };
        QCOMPARE(colour(2, f.name, Qt::BackgroundRole), QString("#ff0000"));
        QCOMPARE(colour(2, f.code, Qt::BackgroundRole), QString("#ff0000"));
        QCOMPARE(colour(0, f.code, Qt::ForegroundRole), QString("#0000ff"));
        QCOMPARE(colour(0, f.code, Qt::BackgroundRole), QString("#fed547"));
        QCOMPARE(colour(3, f.code, Qt::BackgroundRole), QString("#fed547"));
        QCOMPARE(colour(3, f.code, Qt::ForegroundRole), QString("#000000"));
        QCOMPARE(colour(3, f.name, Qt::BackgroundRole), QString("-"));
        QCOMPARE(colour(1, f.name, Qt::BackgroundRole), QString("-"));
        QCOMPARE(colour(1, f.code, Qt::BackgroundRole), QString("#fed547"));
        // The selected row shows as selected over its own colours.
        f.grid.selectSourceRows({1});
        f.grid.show();
        QVERIFY(GuiSupport::saveShot(&f.grid, "datagrid_styles"));
        f.grid.setColumnContentStyle(f.code, QString());
        QCOMPARE(colour(3, f.code, Qt::BackgroundRole), QString("-"));
    }

    // Only the view's own cell editor is committed, also when the focus sits
    // in a part of it and the cell is not the current one.
    void openEditorIsCommitted()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "sqlite")
            QSKIP("no database involved");
        QTest::failOnWarning(QRegularExpression("does not belong"));
        QStandardItemModel source(2, 2);
        source.setHorizontalHeaderLabels({"n", "t"});
        for (int r = 0; r < 2; ++r) {
            source.setData(source.index(r, 0), 10 * (r + 1));
            source.setData(source.index(r, 1), QString("t%1").arg(r));
        }
        DataGrid grid;
        grid.addColumn("colN", "n", "数量");
        grid.addColumn("colT", "t", "文字");
        grid.setSourceModel(&source);
        grid.setEditable(true);
        grid.resize(400, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView* v = grid.view();
        v->setCurrentIndex(grid.gridModel()->index(0, 1));
        const QModelIndex cell = grid.gridModel()->index(1, 0);
        v->edit(cell);
        auto* spin = qobject_cast<QSpinBox*>(v->indexWidget(cell));
        QVERIFY(spin);
        QLineEdit* inner = spin->findChild<QLineEdit*>();
        inner->setFocus();
        inner->selectAll();
        QTest::keyClicks(inner, "77");
        grid.commitEditor();
        QCOMPARE(source.data(source.index(1, 0)).toInt(), 77);
        QVERIFY(!v->indexWidget(cell));  // closed
        // Nothing open: nothing happens.
        grid.commitEditor();
        QCOMPARE(source.data(source.index(0, 0)).toInt(), 10);
    }

    void columnFilterAndCustomFilter()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        QCOMPARE(f.grid.columnFilterChoices(f.unit), QStringList({"(全部)", "(空白)", "(非空白)", "个", "箱"}));
        f.grid.setCustomFilterEnabled(true);
        QCOMPARE(f.grid.columnFilterChoices(f.unit).mid(0, 2), QStringList({"(全部)", "(自定义...)"}));

        f.grid.chooseColumnFilter(f.unit, "个");
        QCOMPARE(f.shown(f.code), QStringList({"00007", "00100"}));
        // Column filters add up (AND) with a search already in place.
        f.grid.setFilter(search({f.name}, "b"));
        f.grid.chooseColumnFilter(f.unit, "个");
        QCOMPARE(f.shown(f.code), QStringList({"00100"}));
        f.grid.chooseColumnFilter(f.unit, "(全部)");
        QCOMPARE(f.shown(f.code), QStringList({"00100"}));
        f.grid.clearFilter();

        // The custom filter: two conditions joined by OR, numbers compared as numbers.
        GridCustomFilterDialog dlg("单价");
        dlg.op1()->setCurrentText("小于");
        dlg.value1()->setText("0.15");
        dlg.op2()->setCurrentText("大于或等于");
        dlg.value2()->setText("1");
        dlg.orButton()->setChecked(true);
        f.grid.setColumnFilter(f.price, dlg.filter(f.price));
        QCOMPARE(f.shown(f.code), QStringList({"00007", "00100"}));
        QCOMPARE(f.grid.filterText(), QString("(单价 小于 '0.15' 或 单价 大于或等于 '1')"));
        // The dialog shows the column's present conditions again.
        GridCustomFilterDialog again("单价");
        again.setFilter(f.price, f.grid.columnFilter(f.price));
        QCOMPARE(again.op2()->currentText(), QString("大于或等于"));
        QVERIFY(again.orButton()->isChecked());
        f.grid.chooseColumnFilter(f.name, "(非空白)");
        QCOMPARE(f.shown(f.code), QStringList({"00007", "00100"}));
    }

    // The cells paint themselves as the style paints them: the row hook's and
    // the content style's colours, alternating rows, the selection, the
    // focused cell, long texts elided and numbers at the right; in both grid
    // styles, in an inactive and an active window, without and with the
    // application's style sheet.
    void ownPaintingLooksAsStyled()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        Database::exec(f.book.db(), "update grid_row set name = ? where code = '00100'",
                       {QString(30, QChar(0x6A59)) + "end"});
        f.model.select();
        f.grid.setColumnContentStyle(f.code, "cxStyle11");
        f.grid.setRowStyleHook([&f](int sourceRow) {
            GridRowStyle s;
            const QVariant code = f.model.value(sourceRow, "code");
            if (code == "00012")
                s.background = Qt::red;
            if (code == "00100")
                s.text = Qt::blue;
            return s;
        });
        f.grid.view()->setColumnWidth(f.name, 90);
        f.grid.setSortColumn(f.code, Qt::AscendingOrder);
        f.grid.selectSourceRows({f.grid.sourceRow(0)});

        const QPalette appPalette = qApp->palette();
        const QFont appFont = qApp->font();
        const QString appStyle = qApp->style()->name();
        auto restore = qScopeGuard([&] {
            qApp->setStyleSheet(QString());
            qApp->setStyle(appStyle);
            qApp->setPalette(appPalette);
            qApp->setFont(appFont);
        });
        QWidget* viewport = f.grid.view()->viewport();
        auto shot = [&](bool styled) {
            GridTextDelegate::setStylePainting(styled);
            const QImage image = viewport->grab().toImage();
            GridTextDelegate::setStylePainting(false);
            return image;
        };
        QImage own;
        auto compare = [&](const QString& what) {
            own = shot(false);
            const QImage styled = shot(true);
            QCOMPARE(own.size(), styled.size());
            int differ = 0;
            QPoint first(-1, -1);
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    if (own.pixel(x, y) != styled.pixel(x, y) && differ++ == 0)
                        first = QPoint(x, y);
            if (differ) {
                GuiSupport::saveShot(viewport, "datagrid_own_" + what);
                GridTextDelegate::setStylePainting(true);
                GuiSupport::saveShot(viewport, "datagrid_styled_" + what);
                GridTextDelegate::setStylePainting(false);
            }
            QVERIFY2(differ == 0, qPrintable(QString("%1: %2 pixels differ, the first at %3,%4")
                                                 .arg(what).arg(differ).arg(first.x()).arg(first.y())));
        };

        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        compare("inactive");
        if (QTest::currentTestFailed())
            return;
        f.grid.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.grid));
        f.grid.view()->setFocus();
        compare("zq");
        if (QTest::currentTestFailed())
            return;
        const QImage zq = own;

        // Hand-picked pixels of the default style, at the right end of a cell
        // (no text there): rows are 00007, 00012, 00020, 00100.
        QTableView* v = f.grid.view();
        auto cell = [&](int row, int column) { return v->visualRect(f.grid.gridModel()->index(row, column)); };
        auto at = [&](int row, int column) {
            const QRect r = cell(row, column);
            return QColor(zq.pixel(r.right() - 2, r.center().y()));
        };
        QCOMPARE(at(0, f.name).name(), QString("#ffff00"));  // selected
        QVERIFY(at(0, f.code).name() != QString("#ffff00"));  // the focus frame over it
        QCOMPARE(at(1, f.name).name(), QString("#ff0000"));  // row hook
        QCOMPARE(at(2, f.name).name(), QString("#ffffff"));  // the grid's background
        QCOMPARE(at(3, f.name).name(), QString("#ecfeff"));  // the odd row
        QCOMPARE(at(3, f.code).name(), QString("#fed547"));  // content style
        // Where a cell is inked: the hook's blue text; a long name elided
        // inside its cell; a price at the right, a code at the left.
        auto inked = [&](int row, int column, auto&& test) {
            const QRect r = cell(row, column);
            const QColor ground = at(row, column);
            QList<int> xs;
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const QColor c(zq.pixel(x, y));
                    if (qAbs(c.lightness() - ground.lightness()) > 60 && test(c)) {
                        xs << x - r.left();
                        break;
                    }
                }
            return xs;
        };
        auto any = [](const QColor&) { return true; };
        QVERIFY(!inked(3, f.name, [](const QColor& c) { return c.blue() > 200 && c.red() < 80; }).isEmpty());
        const QList<int> name = inked(3, f.name, any);
        QVERIFY2(!name.isEmpty() && name.last() < 90 - 3, qPrintable(QString::number(name.value(name.size() - 1))));
        const QList<int> price = inked(3, f.price, any);
        const int priceWidth = v->columnWidth(f.price);
        QVERIFY2(!price.isEmpty() && price.last() >= priceWidth - 8 && price.first() > priceWidth / 2,
                 qPrintable(QString("%1..%2 of %3").arg(price.value(0)).arg(price.value(price.size() - 1)).arg(priceWidth)));
        const QList<int> code = inked(2, f.code, any);
        QVERIFY(!code.isEmpty() && code.first() <= 6);

        f.grid.setGridStyle("GridTableViewStyleSheetDevExpress");
        compare("devexpress");
        if (QTest::currentTestFailed())
            return;
        TPublic_StyleControl::installApplicationStyle(*qApp);
        compare("devexpress_app");
        if (QTest::currentTestFailed())
            return;
        f.grid.setGridStyle("cxGridTableViewStyleSheet_ZQ");
        compare("zq_app");
    }

    // What the window shows after its activation changes: the rows repaint
    // where the palette gives an inactive window other colours, and only
    // there; a filter bar that comes lays the grid out at once.
    void activationAndFilterBarOnScreen()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        f.grid.selectSourceRows({f.grid.sourceRow(0)});
        QWidget* viewport = f.grid.view()->viewport();
        struct Paints : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        viewport->installEventFilter(&paints);
        QWidget other;
        auto activate = [](QWidget* w) {
            w->show();
            w->activateWindow();
            return QTest::qWaitForWindowActive(w);
        };
        auto onScreen = [&] {
            QCoreApplication::processEvents();
            const QRect selected = f.grid.view()->visualRect(f.grid.gridModel()->index(0, f.name));
            const QImage window = f.grid.screen()->grabWindow(f.grid.winId()).toImage();
            const QPoint at = viewport->mapTo(&f.grid, QPoint(selected.right() - 2, selected.center().y()));
            return QColor(window.pixel(at)).name();
        };

        const QString sheet = f.grid.view()->styleSheet();
        f.grid.view()->setStyleSheet(sheet + "\nQTableView { selection-background-color: #00ff00; }"
                                              "\nQTableView:active { selection-background-color: #ff0000; }");
        QVERIFY(!f.grid.view()->palette().isEqual(QPalette::Active, QPalette::Inactive));
        QVERIFY(activate(&f.grid));
        QCOMPARE(onScreen(), QString("#ff0000"));
        QVERIFY(activate(&other));
        QCOMPARE(onScreen(), QString("#00ff00"));

        f.grid.view()->setStyleSheet(sheet + "\nQTableView { selection-background-color: #ff0000; }");
        QVERIFY(f.grid.view()->palette().isEqual(QPalette::Active, QPalette::Inactive));
        QTest::qWait(50);
        paints.count = 0;
        for (const QEvent::Type type : {QEvent::WindowActivate, QEvent::WindowDeactivate}) {
            QEvent e(type);
            QCoreApplication::sendEvent(viewport, &e);
        }
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
        QCOMPARE(onScreen(), QString("#ff0000"));

        // A reload resets the grid once; filters and sorting keep the
        // columns as they were (widths, the hidden one).
        QSignalSpy resets(f.grid.gridModel(), &QAbstractItemModel::modelReset);
        f.model.select();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(f.grid.currentSourceRow(), f.grid.sourceRow(0));
        auto columns = [&] {
            QStringList out;
            for (int c = 0; c < f.grid.gridModel()->columnCount(); ++c)
                out << QString("%1:%2").arg(f.grid.view()->columnWidth(c)).arg(f.grid.isColumnVisible(c));
            return out;
        };
        const QStringList before = columns();
        QVERIFY(before.contains("0:0"));

        const int height = f.grid.view()->height();
        QVERIFY(!f.grid.findChild<QCheckBox*>());
        f.grid.setFilter(search({f.name}, "a"));
        QVERIFY(f.grid.isFilterBarVisible());
        QVERIFY2(f.grid.view()->height() < height, qPrintable(QString::number(f.grid.view()->height())));
        f.grid.setSortColumn(f.name, Qt::DescendingOrder);
        QCOMPARE(columns(), before);
        f.grid.clearFilter();
        QCOMPARE(f.grid.view()->height(), height);
        QCOMPARE(columns(), before);

        // The filter bar, made with the first filter, takes the grid's style
        // and follows a change of it.
        QWidget* bar = f.grid.findChild<QCheckBox*>()->parentWidget();
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(0xA4, 0xC4, 0xEB));
        f.grid.setGridStyle("GridTableViewStyleSheetDevExpress");
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xE1));
        QCOMPARE(bar->font().pointSize(), 8);
    }

    // Columns added while the grid is hidden are placed when it is shown
    // again, also when its size has not changed.
    void columnsAddedWhileHidden()
    {
        QFETCH_GLOBAL(QString, engine);
        Fixture f(engine);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        const int before = f.grid.view()->horizontalScrollBar()->maximum();
        QVERIFY(before < 300);
        f.grid.hide();
        for (int i = 0; i < 6; ++i)
            f.grid.view()->setColumnWidth(f.grid.addColumn(QString("colWide%1").arg(i), "name", "宽"), 300);
        f.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QVERIFY2(f.grid.view()->horizontalScrollBar()->maximum() >= before + 1800,
                 qPrintable(QString::number(f.grid.view()->horizontalScrollBar()->maximum())));
    }
};

QTEST_MAIN(tst_DataGrid)
#include "tst_datagrid.moc"
