/*
 * Exercises the goods card editor over the goods list's table on a real book. Env opens the list
 * with a category tree, logs in the super user and hands out editors either on a newly appended
 * goods or on an existing one picked by code; the editor's row indexes the list's ADOTable_Goods.
 * The tests cover the input check, saving, the unit, supplier and category look-ups, and the
 * picture life cycle, in which a chosen picture is written to the picture folder, or a cleared one
 * deleted, only when the goods is saved. A ScriptedPrompter answers messages and file dialogs and
 * a ScriptOpener records and scripts the screens the editor opens.
 */
#include "Base_Goods.h"
#include "Base_Goods_Edit.h"
#include "BookSchema.h"
#include "GoodsFixture.h"
#include "GoodsPicture.h"
#include "MasterdataFixture.h"
#include "Money.h"
#include "RowBinder.h"
#include "ScriptedPrompter.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace goods;

// The goods card editor on the goods screen's table, on a real book: its
// checks, saving, the look-ups and the goods pictures.
class tst_GoodsEdit : public QObject {
    Q_OBJECT

    struct Env {
        // Members are built in declaration order, book first, and destroyed in reverse, so the
        // list goes before the prompter and the book it was shown over.
        explicit Env(const QString& engine = "sqlite") : book(engine)
        {
            t = makeTree(book.db());
            CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), "管理员组");
            list = std::make_unique<Tbase_goods_frm>();
            list->show();
            list->cxDBTreeList1->focusId(t.A);
        }
        TestBook book;
        Tree t;
        ScriptedPrompter prompter;
        fixture::ScriptOpener opener;
        std::unique_ptr<Tbase_goods_frm> list;

        void focusCode(const QString& code)
        {
            // Scans the rows shown in the grid, maps each to its source row and makes the first
            // one with the code current; the editor opened next works on that row.
            DataGrid* g = list->cxGrid1DBTableView1;
            for (int r = 0; r < g->rowCountShown(); ++r)
                if (g->sourceValue(g->sourceRow(r), "code").toString() == code) {
                    g->setCurrentSourceRow(g->sourceRow(r));
                    return;
                }
            // Reached only when no shown row has the code; QFAIL fails the test from inside the
            // helper.
            QFAIL(qPrintable("no goods " + code));
        }
        // An editor on a new goods (mode 2) or on `code`.
        std::unique_ptr<Tfrm_Goods_edit> edit(const QString& code = QString())
        {
            // A new goods is appended through the list; the editor then shows the code that row
            // was given.
            if (code.isEmpty())
                list->AppendNewGoods();
            else
                focusCode(code);
            auto e = std::make_unique<Tfrm_Goods_edit>();
            // 2 for a new goods, 3 for a saved one; a successful save turns 2 into 3.
            e->EditMode = code.isEmpty() ? 2 : 3;
            e->show();
            return e;
        }
        QVariant db(const QString& field, const QString& code)
        {
            // Reads the stored value from the book rather than the model, so it shows what a save
            // actually wrote; the field name goes into the SQL as is.
            return Database::scalar(book.db(), "select " + field + " from goods where code=?", {code});
        }
    };

    // Gives a new goods the name, unit and supplier the input check requires; the category is left
    // as it is.
    static void fillNew(Tfrm_Goods_edit& e, const QString& name = "新商品")
    {
        e.cxDBTextEdit_GoodsName->setText(name);
        e.chooseUnit("UN001");
        e.chooseProvider("00001");
    }

    // One temporary folder for the whole test object, holding the files offered to the open
    // dialog.
    QTemporaryDir m_files;

    // Writes testImage as a BMP on first use and hands back the same file afterwards.
    QString bitmapFile()
    {
        const QString p = m_files.filePath("chosen.bmp");
        if (!QFile::exists(p))
            testImage().save(p, "BMP");
        return p;
    }

private slots:
    // Each row edits one goods and names the single message the input check should show, empty
    // when it passes.
    void checkInput_data()
    {
        QTest::addColumn<QString>("goods");  // empty: a new goods
        QTest::addColumn<QString>("code");   // typed code, "-" keeps it
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("category");
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<QString>("message");  // empty: the check passes
        QTest::newRow("complete new goods") << "" << "-" << "新商品" << "UN001" << true << true << "";
        // Spaces alone count as a blank code.
        QTest::newRow("blank code") << "" << "   " << "新商品" << "UN001" << true << true << "商品编码不能为空";
        // SP00000002 already exists in the fixture, so the code check refuses it for a new goods.
        QTest::newRow("code of another goods")
            << "" << "SP00000002" << "新商品" << "UN001" << true << true << "该商品编码已经存在，请用其他编码";
        // Missing fields are listed in one bracket in a fixed order: name, unit, category,
        // supplier.
        QTest::newRow("everything missing") << "" << "-" << "   " << "" << false << false
                                            << "请填写[商品名称,计量单位,商品分类,供应商]";
        QTest::newRow("name and supplier missing")
            << "" << "-" << "" << "UN001" << true << false << "请填写[商品名称,供应商]";
        // The duplicate check does not count the goods' own row.
        QTest::newRow("saved goods keeps its own code") << "SP00000001" << "-" << "螺丝钉" << "UN001" << true << true << "";
        QTest::newRow("saved goods without its unit")
            << "SP00000001" << "-" << "螺丝" << "" << true << true << "请填写[计量单位]";
    }
    void checkInput()
    {
        QFETCH(QString, goods);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(bool, category);
        QFETCH(bool, supplier);
        QFETCH(QString, message);
        Env env;
        auto e = env.edit(goods);
        BatchTableModel* m = env.list->ADOTable_Goods;
        // "-" keeps the code the goods already has.
        if (code != "-")
            e->cxDBTextEdit_GoodsCode->setText(code);
        e->cxDBTextEdit_GoodsName->setText(name);
        // An empty unit is cleared in the model directly, since the picker only sets values;
        // category and supplier are cleared the same way.
        if (unit.isEmpty())
            m->setValue(e->row(), "Goods_unit", QVariant());
        else
            e->chooseUnit(unit);
        if (!category)
            m->setValue(e->row(), "Goods_class", QVariant());
        if (supplier)
            e->chooseProvider("00001");
        else
            m->setValue(e->row(), "Provide_corp", QVariant());
        // Earlier prompts are dropped so only the check's message is compared.
        env.prompter.clear();
        // CheckInput returns true exactly when no message is expected.
        QCOMPARE(e->CheckInput(), message.isEmpty());
        QCOMPARE(env.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            return;
        // A passing check saves.
        const QString saved = m->value(e->row(), "code").toString();
        // After saving, the stored name matches, the code field is locked and the editor switches
        // to mode 3.
        e->SpeedButton_Save->click();
        QCOMPARE(env.db("Goods_name", saved).toString(), name);
        QVERIFY(!e->cxDBTextEdit_GoodsCode->isEnabled());
        QCOMPARE(e->EditMode, 3);
    }

    // A bitmap is written as a JPEG named after the code when the goods is
    // saved, not before; a JPEG is written as its own bytes.
    void pictureRoundTrip()
    {
        Env env;
        auto e = env.edit();
        fillNew(*e);
        // The code given to the new goods names the picture file.
        const QString code = e->cxDBTextEdit_GoodsCode->text();
        // Queues the path the open dialog will return.
        env.prompter.answerFile(bitmapFile());
        // cxButton4 opens the picture dialog with the filter checked below and shows the chosen
        // file on the card.
        e->cxButton4->click();
        QCOMPARE(env.prompter.shown.last().kind, QString("open"));
        QCOMPARE(env.prompter.shown.last().filter,
                 QString("所有图片格式 (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
        QVERIFY(!e->cxImage_GoodsPic->picture().isNull());
        const QString file = PictureFolder + code + ".jpg";
        // Shown on the card but not yet on disk.
        QVERIFY(!QFile::exists(file));
        e->SpeedButton_Save->click();
        QCOMPARE(env.db("PicturePath", code).toString(), code + ".jpg");
        const QByteArray written = readFile(file);
        // The bitmap was re-encoded as a quality-90 JPEG, byte-equal to encoding the same image
        // directly.
        QCOMPARE(written, JpegFile::encode(testImage(), 90));
        // The folder holds only that one file, hidden entries included.
        QCOMPARE(QDir(PictureFolder).entryList(QDir::Files | QDir::Hidden), QStringList{code + ".jpg"});

        // Another picture, a JPEG, replaces it byte for byte.
        QImage other = testImage();
        other.fill(Qt::darkCyan);
        // Quality 70 and a new fill give bytes unlike the first file, so the replacement can be
        // seen.
        const QByteArray jpeg = JpegFile::encode(other, 70);
        writeFile(m_files.filePath("chosen.jpg"), jpeg);
        env.prompter.answerFile(m_files.filePath("chosen.jpg"));
        e->cxButton4->click();
        QCOMPARE(readFile(file), written);  // not before the save
        e->SpeedButton_Save->click();
        QCOMPARE(readFile(file), jpeg);
        // No prompt text contains the failure word.
        QCOMPARE(env.prompter.texts().filter("失败"), QStringList());
    }

    // Nothing reaches the disk without a save, and a save that the database
    // refuses writes no picture either.
    void pictureWrittenOnlyBySave_data()
    {
        QTest::addColumn<QString>("engine");
        TestBook::addEngineRows();
    }
    void pictureWrittenOnlyBySave()
    {
        QFETCH(QString, engine);
        Env env(engine);
        {
            // A picture is chosen, then the editor is closed with No to the save question; the
            // block destroys the editor.
            auto e = env.edit("SP00000001");
            env.prompter.answerFile(bitmapFile());
            e->cxButton4->click();
            env.prompter.answer(QMessageBox::No);
            e->close();
            QVERIFY(!e->isVisible());
            QCOMPARE(env.prompter.texts().last(), QString("该商品内容已更改，是否要保存？"));
        }
        // No file and no stored path: the dropped edit left nothing behind.
        QVERIFY(!QFile::exists(PictureFolder + "SP00000001.jpg"));
        QVERIFY(env.db("PicturePath", "SP00000001").isNull());

        auto e = env.edit("SP00000001");
        env.prompter.answerFile(bitmapFile());
        e->cxButton4->click();
        // The code of another goods: the unique code refuses the row.
        e->cxDBTextEdit_GoodsCode->setText("SP00000002");
        // Prompts are cleared so only the save's outcome is counted.
        env.prompter.clear();
        e->SpeedButton_Save->click();
        // Exactly one box, a critical one carrying the database's error.
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.prompter.shown[0].icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(PictureFolder + "SP00000001.jpg"));
        // The picture folder may not exist at all; if it does, it must be empty.
        QVERIFY(!QDir(PictureFolder).exists() || QDir(PictureFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(e->IsDataModified());  // the edits are kept
    }

    // Codes that would put the picture file outside the picture folder or in a subfolder of it.
    void codeOutsideTheFolderIsRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("parent folder") << "../x";
        QTest::newRow("subfolder") << "a/b";
        QTest::newRow("backslash") << "..\\..\\x";
    }
    void codeOutsideTheFolderIsRefused()
    {
        QFETCH(QString, code);
        Env env;
        auto e = env.edit();
        fillNew(*e);
        e->cxDBTextEdit_GoodsCode->setText(code);
        env.prompter.answerFile(bitmapFile());
        env.prompter.clear();
        // The code is checked before the file dialog: the one recorded prompt is a message, not an
        // open dialog, and no picture is taken.
        e->cxButton4->click();
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.prompter.shown[0].kind, QString("message"));
        QVERIFY(env.prompter.shown[0].text.startsWith("商品编码中含有不能用于文件名的字符"));
        QVERIFY(e->cxImage_GoodsPic->picture().isNull());
        QVERIFY(env.list->ADOTable_Goods->value(e->row(), "PicturePath").isNull());
        // Saved without a picture: nothing is written anywhere.
        e->SpeedButton_Save->click();
        // The code is still accepted as a goods code; only its use as a file name is refused.
        QCOMPARE(env.db("Goods_name", code).toString(), QString("新商品"));
        QCOMPARE(QDir(PictureFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The book's Pic folder holds nothing but its Goods entry, so no file landed beside it
        // either.
        QCOMPARE(QDir(env.book.folder() + "Pic").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Goods"});
    }

    // Clearing deletes the file only when the goods is saved.
    void clearingThePicture()
    {
        Env env;
        // Writes the picture file and returns its bytes for later comparison.
        const QByteArray bytes = putPicture("SP00000001.jpg");
        Database::exec(env.book.db(), "update goods set PicturePath='SP00000001.jpg' where code='SP00000001'");
        // Reselects so the list's model sees the PicturePath written behind its back.
        env.list->ADOTable_Goods->select();
        const QString file = PictureFolder + "SP00000001.jpg";
        {
            auto e = env.edit("SP00000001");
            QVERIFY(!e->cxImage_GoodsPic->picture().isNull());
            // Yes confirms clearing the picture.
            env.prompter.answer(QMessageBox::Yes);
            e->cxButton5->click();
            QCOMPARE(e->cxImage_GoodsPic->caption(), QString("还没指定商品图片"));
            // Grey caption for no picture, unlike the red one for a missing file.
            QCOMPARE(e->cxImage_GoodsPic->captionColor(), QColor(128, 128, 128));
            // The file is untouched until a save.
            QCOMPARE(readFile(file), bytes);
            env.prompter.answer(QMessageBox::No);  // close without saving
            e->close();
        }
        QCOMPARE(readFile(file), bytes);
        QCOMPARE(env.db("PicturePath", "SP00000001").toString(), QString("SP00000001.jpg"));
        {
            auto e = env.edit("SP00000001");
            env.prompter.answer(QMessageBox::Yes);
            e->cxButton5->click();
            // Cancelling restores the row, so the cleared picture comes back.
            e->ActionManager1->execute("Action_Cancle");
            QVERIFY(!e->IsDataModified());
            QVERIFY(!e->cxImage_GoodsPic->picture().isNull());  // shown again
            env.prompter.answer(QMessageBox::Yes);
            e->cxButton5->click();
            // Clear again and save: the file is deleted and PicturePath stored as null.
            e->SpeedButton_Save->click();
        }
        QVERIFY(!QFile::exists(file));
        QVERIFY(env.db("PicturePath", "SP00000001").isNull());
        env.prompter.clear();
        auto e = env.edit("SP00000001");
        // With no picture, clearing asks nothing and only says there is none.
        e->cxButton5->click();
        QCOMPARE(env.prompter.texts(), QStringList{"该商品没有图片"});
    }

    void showingAndEnlarging()
    {
        Env env;
        putPicture("SP00000002.jpg");
        // || concatenates on both engines, so each row's path becomes its code plus .jpg; only
        // SP00000002 has a file.
        Database::exec(env.book.db(), "update goods set PicturePath=code || '.jpg', Goods_model='M8' "
                                      "where code in ('SP00000001', 'SP00000002')");
        env.list->ADOTable_Goods->select();
        {
            auto e = env.edit("SP00000001");  // its file is missing
            QCOMPARE(e->cxImage_GoodsPic->caption(), QString("找不到商品图片"));
            QCOMPARE(e->cxImage_GoodsPic->captionColor(), QColor(Qt::red));
            env.prompter.clear();
            // cxButton3 enlarges; a missing file counts as no picture and no viewer opens.
            e->cxButton3->click();
            QCOMPARE(env.prompter.texts(), QStringList{"该商品没有图片"});
            QVERIFY(env.opener.opened.isEmpty());
        }
        auto e = env.edit("SP00000002");
        e->cxButton3->click();
        QCOMPARE(env.opener.screens(), QStringList{"TSys_ViewPicture_Frm"});
        const QVariantMap f = env.opener.opened[0].fields;
        // Paths are compared after resolving them, so two spellings of the same file still match.
        QCOMPARE(QFileInfo(f["PictureFile"].toString()).canonicalFilePath(),
                 QFileInfo(PictureFolder + "SP00000002.jpg").canonicalFilePath());
        // Goods_model fills the slot after 规格 here, and the slot after 型号 stays empty.
        QCOMPARE(f["PictureCaption"].toString(), QString("商品编码:SP00000002 | 名称:螺母 | 规格:M8 | 型号:"));
        // The save-as name joins code and name with an underscore.
        QCOMPARE(f["SaveAsName"].toString(), QString("SP00000002_螺母"));
    }

    void lookUpsAndPickers()
    {
        Env env;
        auto e = env.edit("SP00000001");
        BatchTableModel* m = env.list->ADOTable_Goods;
        // A category with sub-categories is refused; the old one stays.
        e->chooseCategory(env.t.B);
        QCOMPARE(env.prompter.texts(), QStringList{"只能选择最末一级的商品类别,请重新选择"});
        QCOMPARE(m->value(e->row(), "Goods_class").toInt(), env.t.A);
        QCOMPARE(e->dxDBLookupTreeView_GoodsType->currentText(), QString("全部商品.A"));
        // A node without children is taken, and the combo shows its full path from the root.
        e->chooseCategory(env.t.B2);
        QCOMPARE(m->value(e->row(), "Goods_class").toInt(), env.t.B2);
        QCOMPARE(e->dxDBLookupTreeView_GoodsType->currentText(), QString("全部商品.B.B2"));

        // The unit picker answers Accepted only when asked in select mode 1, and returns UN002.
        env.opener.on("Tbase_unit_frm", [](const QVariantMap& f) {
            ScreenOpener::Result r{true, f["SelectMode"].toInt() == 1 ? int(QDialog::Accepted) : 0, {}};
            r.values["ReturnValue"] = "UN002";
            return r;
        });
        // The supplier picker is cancelled and returns an empty value.
        env.opener.on("TForm_Provider_List", [](const QVariantMap&) {
            return ScreenOpener::Result{true, QDialog::Rejected, {{"ReturnValue", QString()}}};
        });
        // cxButton1 opens the unit picker; the unit becomes UN002 and the combo shows that unit's
        // name.
        e->cxButton1->click();
        QCOMPARE(m->value(e->row(), "Goods_unit").toString(), QString("UN002"));
        QCOMPARE(e->cxDBLookupComboBox_Unit->currentText(), QString("箱"));
        e->cxButton2->click();  // cancelled: the supplier stays
        QCOMPARE(m->value(e->row(), "Provide_corp").toString(), QString("00001"));
        QCOMPARE(e->dxDBLookupTreeView_Customer->currentText(), QString("佛山五金有限公司"));
        // opened[1] is the supplier picker, the second screen opened; it too was asked in select
        // mode 1.
        QCOMPARE(env.opener.opened[1].fields["SelectMode"].toInt(), 1);

        // Quantity or price left: the total follows.
        e->cxDBTextEdit_DefaultQty->setText("3");
        // The total is recomputed when editing quantity or price finishes: 3 × 12.5 = 37.5.
        e->cxDBTextEdit_DefaultPrice->setText("12.5");
        emit e->cxDBTextEdit_DefaultPrice->editingFinished();
        QCOMPARE(Money::fromVariant(m->value(e->row(), "Default_TotalPrice")), Money::fromString("37.5"));
        QCOMPARE(Money::fromString(e->cxDBTextEdit_DefaultTotalPrice->text()), Money::fromString("37.5"));
        // The editor stamps the user who changed the goods.
        QCOMPARE(m->value(e->row(), "Keyin_person").toString(), QString::fromUtf16(BookSchema::kSuperUser));
        // Saves and closes; the total and the new unit reach the book.
        e->SpeedButton_SaveAndExit->click();
        QVERIFY(!e->isVisible());
        QCOMPARE(Money::fromVariant(env.db("Default_TotalPrice", "SP00000001")), Money::fromString("37.5"));
        QCOMPARE(env.db("Goods_unit", "SP00000001").toString(), QString("UN002"));
    }

    // "增加下个商品": a failing check appends nothing; a save first, then the
    // next goods with the next code.
    void addNextGoods()
    {
        Env env;
        auto e = env.edit();
        // Row count before, to show that a failed check appends nothing.
        const int rows = env.list->ADOTable_Goods->rowCount();
        e->SpeedButton_AddGoods->click();  // no name, unit or supplier
        QCOMPARE(env.prompter.texts(), QStringList{"请填写[商品名称,计量单位,供应商]"});
        QCOMPARE(env.list->ADOTable_Goods->rowCount(), rows);
        fillNew(*e, "第一个");
        // The check passes: SP00000006 is saved, a row with the next code is appended and the card
        // is cleared for it.
        e->SpeedButton_AddGoods->click();
        QCOMPARE(env.db("Goods_name", "SP00000006").toString(), QString("第一个"));
        QCOMPARE(env.list->ADOTable_Goods->rowCount(), rows + 1);
        QCOMPARE(e->cxDBTextEdit_GoodsCode->text(), QString("SP00000007"));
        QVERIFY(!e->cxDBTextEdit_GoodsCode->isEnabled());
        // The appended row is already in mode 3 with its code locked.
        QCOMPARE(e->EditMode, 3);
        QCOMPARE(e->cxDBTextEdit_GoodsName->text(), QString());
        // Closed without saving: the appended goods is dropped.
        env.prompter.answer(QMessageBox::No);
        e->close();
        QVERIFY(!e->isVisible());
        // No id is stored for SP00000007, so the unsaved appended row never reached the book.
        QVERIFY(env.db("id", "SP00000007").isNull());
    }
};

QTEST_MAIN(tst_GoodsEdit)
#include "tst_goodsedit.moc"
