/*
 * Renders the customer, supplier and unit screens in the program's application style, saves each
 * as an image and fails on any visible caption narrower than its text needs. Each test builds a
 * fresh Book and puts longer texts into a record, so widths are checked on real content. It then
 * shows the list and, for customers and suppliers, the card.
 */
#include "Base_unit.h"
#include "GuiSupport.h"
#include "BatchTableModel.h"
#include "MasterdataFixture.h"
#include "Public_data_model.h"
#include "public_Style.h"
#include "frm_Client_Edit.h"
#include "frm_Client_List.h"
#include "frm_Provider_Edit.h"
#include "frm_Provider_List.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace fixture;

// The master-data screens rendered as a user sees them (PNG files in the
// folder that KELVORA_SHOTS names), with every caption shown whole.
class tst_MasterdataRender : public QObject {
    Q_OBJECT

    void render(QWidget& w, const QString& name)
    {
        // The short wait lets pending layout and paint events run before the shot is taken.
        QTest::qWait(20);
        QVERIFY(GuiSupport::saveShot(&w, name));
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(name + ": " + l->text()));
        // Buttons may be up to 2 pixels narrower than their size hint; labels get no such slack.
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                QVERIFY2(b->width() >= b->sizeHint().width() - 2, qPrintable(name + ": " + b->text()));
    }

private slots:
    void initTestCase()
    {
        // The look of the running program.
        TPublic_StyleControl::installApplicationStyle(*qApp);
    }

    void customerScreens()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Client_group", "Client");
        // Long texts on 00002 widen the columns and fields that the checks measure.
        Database::exec(book.db(), "update Client set Corp_name='香格里拉大酒店', China_Linkman_name='王先生', "
                                  "LinkMan_Telephone='021-12345678', Linkman_country='马来西亚', "
                                  "Corp_address='Jalan Sultan Ismail 11, Kuala Lumpur' where Corp_code='00002'");
        TForm_Client_List list;
        list.show();
        list.cxDBTreeList2->expandId(t.B);
        list.cxDBTreeList2->focusId(t.A);
        list.cxGrid1DBTableView1->setCurrentSourceRow(2);
        render(list, "client_list");
        TForm_Client_Edit card;
        card.show();
        render(card, "client_card");
    }

    void supplierScreens()
    {
        Book book;
        const Tree t = makeTree(book.db(), "Provider_group", "Provider");
        Database::exec(book.db(), "update Provider set provider_Corp_Name='佛山五金有限公司', provider_mobile='13900001111' "
                                  "where Corp_code='00001'");
        TForm_Provider_List list;
        // SelectMode 1 shows the list as the supplier picker.
        list.SelectMode = 1;
        list.show();
        list.cxDBTreeList2->focusId(t.A);
        list.cxTextEdit_Filter->setText("0000");
        list.cxButton2->click();
        render(list, "provider_list");
        TForm_Provider_Edit card;
        card.show();
        render(card, "provider_card");
    }

    void unitScreen()
    {
        Book book;
        for (const auto& [code, name] : {std::pair{"UN001", "个"}, {"UN002", "箱"}, {"UN003", "平方米"}})
            Database::exec(book.db(), "insert into unit (unit_code, Unit_name, remark) values (?,?,?)",
                           {code, QString::fromUtf8(name), "备注"});
        // The unit table is selected again so the rows just inserted reach the model the screen
        // shows.
        DataModule1->ADOTable_Unit()->select();
        Tbase_unit_frm f;
        f.SelectMode = 1;
        f.show();
        render(f, "units");
    }
};

QTEST_MAIN(tst_MasterdataRender)
#include "tst_masterdata_render.moc"
