#pragma once
#include "StatisticsScreen.h"

#include <QComboBox>

// The subject box: reports when its drop-down list, once shown, closes.
class PayoutSubjectComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;
signals:
    void popupClosed();

private:
    bool m_popupShown = false;
};

// Expense statistics: the payouts in the range of a subject and a remark.
class TReport_Pelmora_payout_Frm : public TStatisticsScreen {
    Q_OBJECT
public:
    explicit TReport_Pelmora_payout_Frm(QWidget* parent = nullptr);
    ~TReport_Pelmora_payout_Frm() override;

    PayoutSubjectComboBox* cxComboBox_payout_type = nullptr;  // 全部, 运输费, 工资, 日杂费, 汇款
    QComboBox* cxComboBox_Remark = nullptr;                   // 全部, the subject's remarks, or typed text

    static constexpr const char* kTemplate = "Corvendal_TongJi_ZhiChu.json";

    // The subject code of a subject name; empty for "全部".
    static QString SubjectCode(const QString& subjectText);
    // Every payout in the range whose subject has a name in "费用名目", of
    // the subject (none for "全部"), and by remark: "全部" any, an empty
    // text only payouts without remark, any other text the remarks that
    // contain it (letter case aside; % _ and quotes match themselves).
    // Columns of payout with statusname; by pay day, subject, remark.
    static ReportStatement Statement(const DateRange& range, const QString& subjectText, const QString& remarkText);
    // The distinct remarks of the subject's payouts ("全部": of all), a
    // payout without remark giving one empty entry; sorted.
    static QStringList Remarks(const QString& subjectText);

    bool LoadReport() override;

public slots:
    // Refills the remark list for the chosen subject: "全部", then the
    // subject's remarks; the remark text becomes "全部".
    void cxComboBox_payout_typePropertiesCloseUp();
};

extern TReport_Pelmora_payout_Frm* Report_Pelmora_payout_Frm;
