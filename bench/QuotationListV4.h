#pragma once
// The quotation list's view as books of version 4 had it (every sum written
// out wherever a column uses it), as a temporary view for the reference line.
inline const char* const kQuotationListV4 = R"sql(
CREATE TEMP VIEW Quotation_List_V4 AS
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
--@sqlite COALESCE((SELECT ROUND(SUM(d.Total_Price), 2) FROM Quotation_Detail d WHERE d.HeadNo = h.BillNo), 0) AS sum_Goods_Price,
--@sqlite COALESCE((SELECT ROUND(SUM(d.Gain_Money), 2) FROM Quotation_Detail d WHERE d.HeadNo = h.BillNo), 0) AS sum_Gain_Money,
--@sqlite COALESCE((SELECT ROUND(SUM(d.QTY * d.purchase_Price), 2) FROM Quotation_Detail d WHERE d.HeadNo = h.BillNo), 0) AS sum_goods_cost_price,
--@sqlite COALESCE((SELECT ROUND(SUM(r.TotalPrice), 2) FROM Receipt_Head r WHERE r.QuotationNo = h.BillNo), 0) AS sum_payed_money
--@sqlite FROM Quotation_Head h
--@postgres COALESCE(g.goods_price, 0) AS sum_Goods_Price,
--@postgres COALESCE(g.gain_money, 0) AS sum_Gain_Money,
--@postgres COALESCE(g.cost_price, 0) AS sum_goods_cost_price,
--@postgres COALESCE(r.payed_money, 0) AS sum_payed_money
--@postgres FROM Quotation_Head h
--@postgres CROSS JOIN LATERAL (SELECT ROUND(SUM(d.Total_Price), 2) AS goods_price,
--@postgres   ROUND(SUM(d.Gain_Money), 2) AS gain_money, ROUND(SUM(d.QTY * d.purchase_Price), 2) AS cost_price
--@postgres   FROM Quotation_Detail d WHERE d.HeadNo = h.BillNo) g
--@postgres CROSS JOIN LATERAL (SELECT ROUND(SUM(r.TotalPrice), 2) AS payed_money
--@postgres   FROM Receipt_Head r WHERE r.QuotationNo = h.BillNo) r
    WHERE COALESCE(h.IsDelete, 0) = 0
  ) s
) q;
)sql";
