#include "GoodsFixture.h"
#include "ScriptedPrompter.h"
#include "Sys_ViewPicture.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The picture viewer: showing a file, and saving a copy of its own bytes.
class tst_ViewPicture : public QObject {
    Q_OBJECT

private slots:
    void missingFile()
    {
        ScriptedPrompter prompter;
        QTemporaryDir dir;
        TSys_ViewPicture_Frm v;
        QCOMPARE(v.dxLayoutControl1Item1->text(), QString("没有图片可显示"));
        v.PictureFile = dir.filePath("SP1.jpg");
        v.PictureCaption = "商品编码:SP1";
        v.SaveAsName = "SP1_螺丝";
        v.show();
        QCOMPARE(v.dxLayoutControl1Item1->text(), QString("打开图片时出现意外,没有图片可显示"));
        QCOMPARE(v.saveDialogName(), QString());
        // Nothing shown, nothing to save: no success is ever reported.
        QVERIFY(!v.cxButton1->isEnabled());
        v.cxButton1Click();
        QVERIFY(prompter.shown.isEmpty());
        v.cxButton2->click();
        QVERIFY(!v.isVisible());
    }

    void savingACopy()
    {
        QTemporaryDir dir;
        const QByteArray jpeg = JpegFile::encode(goods::testImage(), 85);
        goods::writeFile(dir.filePath("SP1.jpg"), jpeg);
        ScriptedPrompter prompter;
        TSys_ViewPicture_Frm v;
        v.PictureFile = dir.filePath("SP1.jpg");
        v.PictureCaption = "商品编码:SP1 | 名称:螺丝 | 规格: | 型号:";
        v.SaveAsName = "SP1_螺丝";
        v.show();
        QCOMPARE(v.dxLayoutControl1Item1->text(), v.PictureCaption);
        QCOMPARE(v.Image1->pixmap().size(), QSize(64, 48));  // natural size
        // One full-size copy: the shown pixmap, not the decoded image besides.
        QVERIFY(v.picture().image.isNull());
        QCOMPARE(v.picture().bytes, jpeg);
        QVERIFY(v.cxButton1->isEnabled());
        QCOMPARE(v.saveDialogName(), QString("SP1_螺丝"));

        // A name without extension gets ".jpg"; the copy is the file's bytes.
        prompter.answerFile(dir.filePath("copy"));
        v.cxButton1->click();
        QCOMPARE(prompter.shown[0].kind, QString("save"));
        QCOMPARE(goods::readFile(dir.filePath("copy.jpg")), jpeg);
        QCOMPARE(prompter.texts().last(), QString("图片已保存成功！"));

        // A cancelled dialog does nothing.
        prompter.clear();
        v.cxButton1->click();
        QCOMPARE(prompter.shown.size(), 1);
        QCOMPARE(prompter.shown[0].kind, QString("save"));

        // A failed write is an error, never a success.
        prompter.clear();
        prompter.answerFile(dir.filePath("no/such/folder/x.jpg"));
        v.cxButton1->click();
        QCOMPARE(prompter.shown.size(), 2);
        QCOMPARE(prompter.shown[1].icon, QMessageBox::Critical);
        QVERIFY(!prompter.texts().contains("图片已保存成功！"));
    }
};

QTEST_MAIN(tst_ViewPicture)
#include "tst_viewpicture.moc"
