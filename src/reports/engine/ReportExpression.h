#pragma once
#include "ReportValue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

// Expressions of the report templates.
//
//   field names          BillNo, Total_Price (a column of the report's query)
//   Sys_Corp.Corp_name   a column of the firm's data
//   Param.Name           a value that the screen hands to the report
//   PAGE, PAGES          page number and page count
//   LINE                 number of the detail row within its group (or the report)
//   TODAY, NOW           the date, the date and time
//   'text', 12.5         literals ('' inside a text is one quote)
//   + - * /  = <> < > <= >=  AND OR NOT  ( )
//   SUM(expr), COUNT()   over the group (group footer), the page (page footer) or the report
//   IIF(c, a, b), FORMATNUM('#,##0.00', x), FORMATDATE('yyyy-MM-dd', d)
// '+' joins texts when either side is text; names compare without regard to letter case.

struct ReportExprNode;
using ReportExprPtr = std::shared_ptr<const ReportExprNode>;

enum class ReportVariable { Page, Pages, Line, Today, Now };
enum class ReportAggregate { Sum, Count };

// What a template refers to; checked against the data before layout.
struct ReportRefs {
    QSet<QString> fields;      // lower-case
    QSet<QString> corpFields;  // lower-case
    QSet<QString> params;      // lower-case
    bool usesPages = false;
    bool usesAggregates = false;  // SUM or COUNT
    // Original spelling of the names, for messages.
    QHash<QString, QString> spelling;
};

class ReportEvalContext {
public:
    virtual ~ReportEvalContext() = default;
    virtual ReportValue field(const QString& name) const = 0;
    // A field numbered when the template was read (ReportTemplate::fieldSlots).
    virtual ReportValue fieldAt(int slot, const QString& name) const
    {
        Q_UNUSED(slot);
        return field(name);
    }
    virtual ReportValue corpField(const QString& name) const = 0;
    virtual ReportValue param(const QString& name) const = 0;
    virtual ReportValue variable(ReportVariable v) const = 0;
    virtual ReportValue aggregate(ReportAggregate kind, const ReportExprNode* arg) const = 0;
};

namespace ReportExpression {
// Throws ReportError naming the expression and the place of the fault.
ReportExprPtr parse(const QString& text);
ReportValue evaluate(const ReportExprNode& node, const ReportEvalContext& ctx);
void collectRefs(const ReportExprNode& node, ReportRefs& refs);
// Whether the value depends on nothing but the row (no PAGE, LINE, TODAY,
// ... and no SUM or COUNT): the same row gives the same value.
bool dependsOnRowOnly(const ReportExprNode& node);
// A text that two expressions share when they compute the same in the same
// way ("SUM(a)" written twice gives the same text).
QString structureKey(const ReportExprNode& node);

// Numbers the fields of the expression by their lower-case names: a name
// gets its place in `names` (added when new). Evaluation then reads the
// field through ReportEvalContext::fieldAt.
void numberFields(const ReportExprNode& node, QStringList& names);

// A function that later reports may add (for example amounts in Chinese
// capitals), given its arguments (as many as the call has, at most
// kMaxFunctionArgs). It is found when an expression is parsed. Names are
// matched without regard to letter case.
constexpr int kMaxFunctionArgs = 4;
using Function = ReportValue (*)(const ReportValue* args);
void registerFunction(const QString& name, int minArgs, int maxArgs, Function fn);
}

// A text with expressions in square brackets: "单号：[BillNo]". "[[" is a
// literal "[".
class ReportText {
public:
    ReportText() = default;
    static ReportText parse(const QString& text);  // throws ReportError

    QString evaluate(const ReportEvalContext& ctx, ReportValue* singleValue = nullptr) const;
    // True when the whole text is one expression (its value may be a number).
    bool isSingleExpression() const { return m_parts.size() == 1 && m_parts.first().expr; }
    bool isEmpty() const { return m_parts.isEmpty(); }
    void collectRefs(ReportRefs& refs) const;
    void numberFields(QStringList& names) const;
    QString source() const { return m_source; }

private:
    struct Part {
        QString literal;
        ReportExprPtr expr;
    };
    QList<Part> m_parts;
    QString m_source;
};
