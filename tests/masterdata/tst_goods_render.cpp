/*
 * Renders the goods list, goods card, goods category editor, picture viewer and picture box on a
 * real book and saves a shot of each through GuiSupport::saveShot. The render helper also checks
 * that no visible caption is cut short. oversizedPictureIsNamed patches a small JPEG so its header
 * claims a huge size and checks the message the picture box shows instead of the picture.
 */
#include "BatchTableModel.h"
#include "Base_Goods.h"
#include "Base_Goods_Edit.h"
#include "Base_Goods_class_Edit.h"
#include "BookSchema.h"
#include "CategoryTreeWidget.h"
#include "GoodsFixture.h"
#include "GoodsPicture.h"
#include "JpegFile.h"
#include "GuiSupport.h"
#include "MasterdataFixture.h"
#include "ScriptedPrompter.h"
#include "Sys_ViewPicture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace goods;

// The goods screens rendered as a user sees them (KELVORA_SHOTS keeps the
// PNG files), with every caption shown whole.
class tst_GoodsRender : public QObject {
    Q_OBJECT

    void render(QWidget& w, const QString& name)
    {
        // Waits for pending layout and painting before the shot.
        QTest::qWait(20);
        QVERIFY(GuiSupport::saveShot(&w, name));
        // Word-wrapped labels are skipped because they can be narrower than their one-line size
        // hint and still show all their text.
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty() && !l->wordWrap())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(name + ": " + l->text()));
        // Buttons get 2 pixels of slack under their size hint.
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                QVERIFY2(b->width() >= b->sizeHint().width() - 2, qPrintable(name + ": " + b->text()));
    }

private slots:
    void goodsScreens()
    {
        TestBook book;
        const Tree t = makeTree(book.db());
        CurrUser->SetValues(QString::fromUtf16(BookSchema::kSuperUser), "管理员组");
        // Draws a small picture and stores it, as a quality-90 JPEG, under the file name set in
        // the goods row below.
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(0xE8, 0xEE, 0xF4));
        {
            QPainter p(&photo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0xB0, 0x8D, 0x57));
            p.drawRoundedRect(110, 30, 100, 180, 12, 12);
            p.setBrush(QColor(0xD4, 0xAF, 0x37));
            p.drawEllipse(180, 110, 18, 18);
        }
        writeFile(PictureFolder + "SP00000002.jpg", JpegFile::encode(photo, 90));
        Database::exec(book.db(), "update goods set PicturePath='SP00000002.jpg', Goods_size='M8×40', "
                                  "Default_Qty=100, Default_price=0.35, Default_TotalPrice=35 where code='SP00000002'");
        ScriptedPrompter prompter;
        fixture::ScriptOpener opener;
        Tbase_goods_frm list;
        // With SelectMode 1 the list then has its tree expanded and focused, two rows selected and
        // moved in with the select-in button, and its checkbox ticked, so the shot shows a list in
        // use.
        list.SelectMode = 1;
        list.show();
        list.cxDBTreeList1->expandId(t.B);
        list.cxDBTreeList1->focusId(t.A);
        list.cxGrid1DBTableView1->setCurrentSourceRow(1);
        list.cxGrid1DBTableView1->selectSourceRows({0, 1});
        list.cxButton_Select_in->click();
        list.cxCheckBox1->setChecked(true);
        render(list, "goods_list");

        Tfrm_Goods_edit card;
        card.show();
        render(card, "goods_card");

        TForm_Goods_class_Edit group;
        // Name and unit are set before showing so the shot has them in place.
        group.setClassName("五金配件");
        group.setClassUnit("UN001");
        group.show();
        render(group, "goods_class");

        TSys_ViewPicture_Frm viewer;
        viewer.PictureFile = PictureFolder + "SP00000002.jpg";
        viewer.PictureCaption = "商品编码:SP00000002 | 名称:螺母 | 规格: | 型号:M8×40";
        viewer.show();
        render(viewer, "goods_picture_viewer");
    }

    // A picture file that claims 20000 x 20000 pixels is not decoded: the
    // preview says why.
    void oversizedPictureIsNamed()
    {
        TestBook book;
        // Encodes a 16 x 16 picture and walks its JPEG segments from offset 2, past the start
        // marker: each segment is FF, a marker byte and a big-endian length that counts its own
        // two bytes, so the next one starts 2 + length further on, until the FF C0 baseline frame
        // header.
        QByteArray jpeg = JpegFile::encode(QImage(QSize(16, 16), QImage::Format_RGB32), 90);
        int sof = 2;
        while (!(uchar(jpeg[sof]) == 0xFF && uchar(jpeg[sof + 1]) == 0xC0))
            sof += 2 + ((uchar(jpeg[sof + 2]) << 8) | uchar(jpeg[sof + 3]));
        // In that header the height sits 5 bytes after the marker and the width 7 bytes after,
        // each two bytes big-endian; both become 20000, written as 0x4E then 0x20.
        for (int at : {sof + 5, sof + 7}) {
            jpeg[at] = char(20000 >> 8);
            jpeg[at + 1] = char(20000 & 0xFF);
        }
        writeFile(PictureFolder + "SP00000009.jpg", jpeg);
        Database::exec(book.db(), "insert into goods (code, Goods_name, PicturePath) values ('SP00000009', '大图', 'SP00000009.jpg')");
        // Loads the single goods row into a model, from which the picture helper takes
        // PicturePath.
        BatchTableModel goods;
        goods.setDatabase(book.db());
        goods.setTable("goods");
        goods.select();
        QCOMPARE(goods.rowCount(), 1);
        GoodsPictureBox box;
        box.resize(160, 120);
        box.show();
        // Row 0 of the model is shown in the box; the refusal is reported by caption, red colour
        // and loadFailed.
        GoodsPicture::ShowGoodsPicture(&box, &goods, 0);
        QCOMPARE(box.caption(), QStringLiteral("图片太大，不能显示"));
        QCOMPARE(box.captionColor(), QColor(Qt::red));
        QVERIFY(box.loadFailed);
        render(box, "goods_picture_too_large");
    }
};

QTEST_MAIN(tst_GoodsRender)
#include "tst_goods_render.moc"
