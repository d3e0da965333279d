/*
 * Parses the template expression language into trees of ReportExprNode by recursive descent, then
 * evaluates, inspects and keys those trees. Parser reads one token ahead and builds nodes from the
 * loosest operator (OR) down to primaries. Named functions come from a process-wide table that
 * registerFunction extends, so a function must be registered before any expression calling it is
 * parsed. numberFields gives each field node a slot that evaluate then reads through
 * ReportEvalContext::fieldAt. ReportText splits a bracketed template text into literal and
 * expression parts and joins their displayed values.
 */
#include "ReportExpression.h"

#include <QHash>
#include <vector>

// One node kind for every construct; type decides which members count: Literal uses literal,
// Field/Corp/Param use name, Variable uses variable, Aggregate uses aggregate and at most one arg,
// Call uses fn and args, Binary uses op and two args, Negate and Not one arg, Iif three.
struct ReportExprNode {
    enum Type { Literal, Field, Corp, Param, Variable, Negate, Not, Binary, Call, Iif, Aggregate };
    enum Op { And, Or, Add, Subtract, Multiply, Divide, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
    Type type = Literal;
    Op op = And;  // Binary: the operator of `name`
    ReportValue literal;
    QString name;  // field / corp / param name, function name (upper), binary operator
    ReportVariable variable = ReportVariable::Page;
    ReportAggregate aggregate = ReportAggregate::Count;
    std::vector<ReportExprPtr> args;
    ReportExpression::Function fn = nullptr;  // Call
    // Mutable so numberFields can set it on a const node; -1 means not numbered, and evaluate then
    // looks the field up by name.
    mutable int slot = -1;  // Field: its number in the template
};

namespace {

// The argument count range is checked when the expression is parsed, not when the function runs.
struct FunctionEntry {
    int minArgs = 0;
    int maxArgs = 0;
    ReportExpression::Function fn;
};

// A format's pattern: a text is used as it is, another value as it shows.
struct Pattern {
    explicit Pattern(const ReportValue& v) : shown(v.kind() == ReportValue::Text ? QString() : v.display()),
                                             text(v.kind() == ReportValue::Text ? v.textValue() : shown)
    {
    }
    // Declared before `text`, so it is initialised first and `text` may refer to it.
    const QString shown;
    const QString& text;
};

// Built once on first use. Keys are upper-case because the parser looks names up with toUpper();
// registerFunction inserts into this same table.
QHash<QString, FunctionEntry>& functions()
{
    static QHash<QString, FunctionEntry> table = [] {
        QHash<QString, FunctionEntry> t;
        t.insert(QStringLiteral("FORMATNUM"), {2, 2, [](const ReportValue* a) {
                     // A null value formats to empty text; a value that does not convert to a
                     // number throws ReportError instead.
                     if (a[1].isNull())
                         return ReportValue::text(QString());
                     bool ok = false;
                     const Money d = a[1].toNumber(&ok);
                     if (!ok)
                         throw ReportError(QStringLiteral("FORMATNUM 的值“%1”不是数值。").arg(a[1].display()));
                     return ReportValue::text(ReportFormat::number(d, Pattern(a[0]).text));
                 }});
        t.insert(QStringLiteral("FORMATDATE"), {2, 2, [](const ReportValue* a) {
                     if (a[1].isNull())
                         return ReportValue::text(QString());
                     QDate day;
                     int msecs = 0;
                     // A day plus milliseconds into that day is tried first; only if that fails is
                     // toDate tried, and a value neither accepts throws.
                     if (a[1].localDayAndTime(&day, &msecs))
                         return ReportValue::text(ReportFormat::date(day, msecs, Pattern(a[0]).text));
                     QDateTime dt;
                     if (!a[1].toDate(&dt))
                         throw ReportError(QStringLiteral("FORMATDATE 的值“%1”不是日期。").arg(a[1].display()));
                     return ReportValue::text(ReportFormat::date(dt, Pattern(a[0]).text));
                 }});
        return t;
    }();
    return table;
}

// Each parseX returns with m_tok on the first token it did not consume. Binary operators group to
// the left, so "a-b-c" is (a-b)-c. Comparisons do not chain: in "a<b<c" the second "<" is left
// over and parseAll fails.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    ReportExprPtr parseAll()
    {
        // Primes the first token; an empty or all-blank text is End here and is rejected.
        next();
        if (m_tok == End)
            fail(QStringLiteral("表达式为空"));
        ReportExprPtr e = parseOr();
        // Leftover tokens, as in "a b", are an error rather than ignored.
        if (m_tok != End)
            fail(QStringLiteral("多余的内容"));
        return e;
    }

private:
    enum Tok { End, Number, String, Ident, Op, LParen, RParen, Comma, Dot };

    // Reports the 1-based start of the current token; callers move m_tokStart back first when the
    // fault belongs to an earlier name.
    [[noreturn]] void fail(const QString& why) const
    {
        throw ReportError(QStringLiteral("表达式“%1”有误：%2（第 %3 个字符）。")
                              .arg(m_text, why)
                              .arg(m_tokStart + 1));
    }

    void next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tokStart = m_pos;
        m_val.clear();
        if (m_pos >= m_text.size()) {
            m_tok = End;
            return;
        }
        const QChar c = m_text[m_pos];
        // Only ASCII digits start a number, and dots are taken anywhere in the run, so "1.2.3" is
        // one Number token left for Money::fromString to accept or reject.
        if (c.isDigit() && c.unicode() < 128) {
            int s = m_pos;
            while (m_pos < m_text.size()
                   && ((m_text[m_pos].isDigit() && m_text[m_pos].unicode() < 128) || m_text[m_pos] == '.'))
                ++m_pos;
            m_val = m_text.mid(s, m_pos - s);
            m_tok = Number;
            return;
        }
        if (c == QLatin1Char('\'')) {
            ++m_pos;
            QString s;
            // A doubled quote inside a text yields one quote: 'it''s' gives it's. Reaching the end
            // of the input without a closing quote fails.
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(QStringLiteral("文字没有结束的引号"));
                if (m_text[m_pos] == QLatin1Char('\'')) {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                s += m_text[m_pos++];
            }
            m_val = s;
            m_tok = String;
            return;
        }
        // isLetter and isLetterOrNumber accept non-ASCII letters, so such names form identifiers
        // as well.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int s = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == '_'))
                ++m_pos;
            m_val = m_text.mid(s, m_pos - s);
            m_tok = Ident;
            return;
        }
        // The character is consumed before the switch, which is why the default case sets
        // m_tokStart back to m_pos - 1.
        ++m_pos;
        switch (c.unicode()) {
        case '(':
            m_tok = LParen;
            return;
        case ')':
            m_tok = RParen;
            return;
        case ',':
            m_tok = Comma;
            return;
        case '.':
            m_tok = Dot;
            return;
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            m_tok = Op;
            m_val = c;
            return;
        case '<':
        case '>':
            m_tok = Op;
            m_val = c;
            // '<' and '>' take a following '=', and '<' also takes '>', giving "<=", ">=" and
            // "<>"; "><" stays two tokens.
            if (m_pos < m_text.size() && (m_text[m_pos] == '=' || (c == '<' && m_text[m_pos] == '>')))
                m_val += m_text[m_pos++];
            return;
        default:
            m_tokStart = m_pos - 1;
            fail(QStringLiteral("不认识的字符“%1”").arg(c));
        }
    }

    // Keywords are ordinary Ident tokens tested only where the grammar expects them, matched in
    // any letter case ("and", "And").
    bool isKeyword(const char* kw) const
    {
        return m_tok == Ident && m_val.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    // The node keeps the operator's spelling in `name` and its Op looked up from that spelling;
    // callers pass only the spellings listed here.
    static ReportExprPtr binary(const QString& op, ReportExprPtr a, ReportExprPtr b)
    {
        auto n = std::make_shared<ReportExprNode>();
        n->type = ReportExprNode::Binary;
        n->name = op;
        static const QHash<QString, ReportExprNode::Op> ops{
            {QStringLiteral("AND"), ReportExprNode::And},       {QStringLiteral("OR"), ReportExprNode::Or},
            {QStringLiteral("+"), ReportExprNode::Add},         {QStringLiteral("-"), ReportExprNode::Subtract},
            {QStringLiteral("*"), ReportExprNode::Multiply},    {QStringLiteral("/"), ReportExprNode::Divide},
            {QStringLiteral("="), ReportExprNode::Equal},       {QStringLiteral("<>"), ReportExprNode::NotEqual},
            {QStringLiteral("<"), ReportExprNode::Less},        {QStringLiteral(">"), ReportExprNode::Greater},
            {QStringLiteral("<="), ReportExprNode::LessEqual},  {QStringLiteral(">="), ReportExprNode::GreaterEqual}};
        n->op = ops.value(op, ReportExprNode::GreaterEqual);
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    ReportExprPtr parseOr()
    {
        ReportExprPtr a = parseAnd();
        while (isKeyword("OR")) {
            next();
            a = binary(QStringLiteral("OR"), a, parseAnd());
        }
        return a;
    }

    ReportExprPtr parseAnd()
    {
        ReportExprPtr a = parseNot();
        while (isKeyword("AND")) {
            next();
            a = binary(QStringLiteral("AND"), a, parseNot());
        }
        return a;
    }

    ReportExprPtr parseNot()
    {
        if (isKeyword("NOT")) {
            next();
            auto n = std::make_shared<ReportExprNode>();
            n->type = ReportExprNode::Not;
            // Recurses into parseNot, so "NOT NOT a" parses, and NOT binds looser than comparison:
            // "NOT a = b" is NOT (a = b).
            n->args = {parseNot()};
            return n;
        }
        return parseCompare();
    }

    ReportExprPtr parseCompare()
    {
        ReportExprPtr a = parseAdd();
        // An `if`, not a loop: one comparison at most per level.
        if (m_tok == Op && (m_val == "=" || m_val == "<>" || m_val == "<" || m_val == ">" || m_val == "<="
                            || m_val == ">=")) {
            const QString op = m_val;
            next();
            a = binary(op, a, parseAdd());
        }
        return a;
    }

    ReportExprPtr parseAdd()
    {
        ReportExprPtr a = parseMul();
        while (m_tok == Op && (m_val == "+" || m_val == "-")) {
            const QString op = m_val;
            next();
            a = binary(op, a, parseMul());
        }
        return a;
    }

    ReportExprPtr parseMul()
    {
        ReportExprPtr a = parseUnary();
        while (m_tok == Op && (m_val == "*" || m_val == "/")) {
            const QString op = m_val;
            next();
            a = binary(op, a, parseUnary());
        }
        return a;
    }

    ReportExprPtr parseUnary()
    {
        // Unary minus nests ("--3" is Negate(Negate(3))); unary plus adds no node at all.
        if (m_tok == Op && m_val == "-") {
            next();
            auto n = std::make_shared<ReportExprNode>();
            n->type = ReportExprNode::Negate;
            n->args = {parseUnary()};
            return n;
        }
        if (m_tok == Op && m_val == "+") {
            next();
            return parseUnary();
        }
        return parsePrimary();
    }

    ReportExprPtr parsePrimary()
    {
        // A parenthesised expression returns its inner node directly, so no node stands for the
        // brackets.
        auto n = std::make_shared<ReportExprNode>();
        switch (m_tok) {
        case Number: {
            bool ok = false;
            const Money d = Money::fromString(m_val, &ok);
            if (!ok)
                fail(QStringLiteral("数字“%1”有误").arg(m_val));
            n->literal = ReportValue::number(d);
            next();
            return n;
        }
        case String:
            n->literal = ReportValue::text(m_val);
            next();
            return n;
        case LParen: {
            next();
            ReportExprPtr e = parseOr();
            if (m_tok != RParen)
                fail(QStringLiteral("缺少“)”"));
            next();
            return e;
        }
        case Ident:
            break;
        default:
            fail(m_tok == End ? QStringLiteral("表达式不完整") : QStringLiteral("这里需要一个值"));
        }

        // The token after a name decides its kind: '.' makes a prefixed name, '(' a call, anything
        // else a variable or field.
        const QString name = m_val;
        const int nameStart = m_tokStart;
        next();
        if (m_tok == Dot) {
            next();
            if (m_tok != Ident)
                fail(QStringLiteral("“.”后面需要一个名称"));
            // Only Sys_Corp and Param are accepted as prefixes, in any letter case; the node keeps
            // the name after the dot as written.
            if (name.compare(QLatin1String("Sys_Corp"), Qt::CaseInsensitive) == 0)
                n->type = ReportExprNode::Corp;
            else if (name.compare(QLatin1String("Param"), Qt::CaseInsensitive) == 0)
                n->type = ReportExprNode::Param;
            else {
                m_tokStart = nameStart;
                fail(QStringLiteral("不认识的前缀“%1”").arg(name));
            }
            n->name = m_val;
            next();
            return n;
        }
        const QString upper = name.toUpper();
        if (m_tok == LParen) {
            next();
            std::vector<ReportExprPtr> args;
            // "f()" gives no arguments; "f(a,)" fails because parseOr then meets ')' where a value
            // is needed.
            if (m_tok != RParen) {
                for (;;) {
                    args.push_back(parseOr());
                    if (m_tok == Comma) {
                        next();
                        continue;
                    }
                    break;
                }
            }
            if (m_tok != RParen)
                fail(QStringLiteral("缺少“)”"));
            next();
            // Moves the error position back to the function name before failing.
            auto argCount = [&](int lo, int hi) {
                if (int(args.size()) < lo || int(args.size()) > hi) {
                    m_tokStart = nameStart;
                    fail(QStringLiteral("%1 的参数个数不对").arg(name));
                }
            };
            // SUM, COUNT and IIF are checked before the table, so a registered function of the
            // same name is never reached. Aggregates are left to the context, and IIF evaluates
            // only the chosen branch.
            if (upper == QLatin1String("SUM")) {
                argCount(1, 1);
                n->type = ReportExprNode::Aggregate;
                n->aggregate = ReportAggregate::Sum;
            } else if (upper == QLatin1String("COUNT")) {
                argCount(0, 0);
                n->type = ReportExprNode::Aggregate;
                n->aggregate = ReportAggregate::Count;
            } else if (upper == QLatin1String("IIF")) {
                argCount(3, 3);
                n->type = ReportExprNode::Iif;
            } else {
                auto it = functions().constFind(upper);
                if (it == functions().constEnd()) {
                    m_tokStart = nameStart;
                    fail(QStringLiteral("不认识的函数“%1”").arg(name));
                }
                argCount(it->minArgs, it->maxArgs);
                n->type = ReportExprNode::Call;
                n->fn = it->fn;
            }
            // Stored upper-case, so structureKey treats "sum(x)" and "SUM(x)" alike.
            n->name = upper;
            n->args = std::move(args);
            return n;
        }
        // A bare name matching one of these words, in any case, is a variable; every other name
        // becomes a field, so unknown names pass parsing and are only gathered by collectRefs.
        static const QHash<QString, ReportVariable> vars{{QStringLiteral("PAGE"), ReportVariable::Page},
                                                         {QStringLiteral("PAGES"), ReportVariable::Pages},
                                                         {QStringLiteral("LINE"), ReportVariable::Line},
                                                         {QStringLiteral("TODAY"), ReportVariable::Today},
                                                         {QStringLiteral("NOW"), ReportVariable::Now}};
        auto v = vars.constFind(upper);
        if (v != vars.constEnd()) {
            n->type = ReportExprNode::Variable;
            n->variable = *v;
            return n;
        }
        n->type = ReportExprNode::Field;
        n->name = name;
        return n;
    }

    QString m_text;
    int m_pos = 0;
    int m_tokStart = 0;
    Tok m_tok = End;
    QString m_val;
};

// Arithmetic goes through this, so 'abc' - 1 throws an error that names the value.
Money numberOf(const ReportValue& v)
{
    bool ok = false;
    const Money d = v.toNumber(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("“%1”不是数值，不能计算。").arg(v.display()));
    return d;
}

bool isNumeric(const ReportValue& v)
{
    return v.kind() == ReportValue::Number || v.kind() == ReportValue::Bool;
}

// Returns negative, zero or positive. Numbers, booleans and nulls compare as numbers unless both
// are null; then dates when either side is a date and both convert; otherwise displayed texts.
// Example: number 10 against text '9' falls to texts, and "10" sorts before "9".
int compareValues(const ReportValue& a, const ReportValue& b)
{
    if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull()) && !(a.isNull() && b.isNull())) {
        const Money& x = a.toNumber();
        const Money& y = b.toNumber();
        // Against zero (the usual test) the sign tells, without aligning scales.
        if (y.isZero())
            return x.sign();
        if (x.isZero())
            return -y.sign();
        const auto c = x <=> y;
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    QDateTime da, db;
    if ((a.kind() == ReportValue::Date || b.kind() == ReportValue::Date) && a.toDate(&da) && b.toDate(&db))
        return da < db ? -1 : (db < da ? 1 : 0);
    return a.display().compare(b.display());
}

} // namespace

// Each call builds a fresh Parser; nothing is kept between parses.
ReportExprPtr ReportExpression::parse(const QString& text) { return Parser(text).parseAll(); }

// Names are upper-cased, and a later registration under the same name replaces the earlier one.
// maxArgs is clamped as well, because the assert is absent in release builds and evaluate's
// argument array has kMaxFunctionArgs entries. The node copies fn at parse time, so only
// expressions parsed afterwards see a change.
void ReportExpression::registerFunction(const QString& name, int minArgs, int maxArgs, Function fn)
{
    Q_ASSERT(fn && maxArgs <= kMaxFunctionArgs);
    functions().insert(name.toUpper(), {minArgs, qMin(maxArgs, kMaxFunctionArgs), fn});
}

// A slot is the position of the lower-cased name in `names`, appended when new. Example: from an
// empty list, "a + B * A" numbers a as 0, b as 1 and the second a as 0 again. Fields inside SUM
// arguments and IIF branches are numbered too.
void ReportExpression::numberFields(const ReportExprNode& n, QStringList& names)
{
    if (n.type == ReportExprNode::Field) {
        const QString key = n.name.toLower();
        qsizetype at = names.indexOf(key);
        if (at < 0) {
            at = names.size();
            names << key;
        }
        n.slot = int(at);
    }
    for (const auto& a : n.args)
        numberFields(*a, names);
}

ReportValue ReportExpression::evaluate(const ReportExprNode& n, const ReportEvalContext& ctx)
{
    switch (n.type) {
    case ReportExprNode::Literal:
        return n.literal;
    case ReportExprNode::Field:
        return n.slot >= 0 ? ctx.fieldAt(n.slot, n.name) : ctx.field(n.name);
    case ReportExprNode::Corp:
        return ctx.corpField(n.name);
    case ReportExprNode::Param:
        return ctx.param(n.name);
    case ReportExprNode::Variable:
        return ctx.variable(n.variable);
    case ReportExprNode::Aggregate:
        // The argument node goes to the context unevaluated (null for COUNT()); the context
        // chooses the rows it runs over.
        return ctx.aggregate(n.aggregate, n.args.empty() ? nullptr : n.args[0].get());
    case ReportExprNode::Negate:
        return ReportValue::number(-numberOf(evaluate(*n.args[0], ctx)));
    case ReportExprNode::Not:
        return ReportValue::boolean(!evaluate(*n.args[0], ctx).truthy());
    case ReportExprNode::Iif:
        // Only the chosen branch runs, so in IIF(x = 0, 0, y / x) the division is not computed
        // when x is 0.
        return evaluate(*n.args[0], ctx).truthy() ? evaluate(*n.args[1], ctx) : evaluate(*n.args[2], ctx);
    case ReportExprNode::Call: {
        // The parse-time count check and the clamp in registerFunction keep args.size() within
        // this array; the function receives only the pointer, and unused entries stay default
        // values.
        ReportValue args[kMaxFunctionArgs];
        for (size_t i = 0; i < n.args.size(); ++i)
            args[i] = evaluate(*n.args[i], ctx);
        return n.fn(args);
    }
    case ReportExprNode::Binary: {
        // AND and OR decide before the right side is evaluated, so an error there does not arise
        // when the left side settles the result; both always yield a boolean.
        if (n.op == ReportExprNode::And)
            return ReportValue::boolean(evaluate(*n.args[0], ctx).truthy() && evaluate(*n.args[1], ctx).truthy());
        if (n.op == ReportExprNode::Or)
            return ReportValue::boolean(evaluate(*n.args[0], ctx).truthy() || evaluate(*n.args[1], ctx).truthy());
        const ReportValue a = evaluate(*n.args[0], ctx);
        const ReportValue b = evaluate(*n.args[1], ctx);
        switch (n.op) {
        case ReportExprNode::Add:
            // A Text or Date on either side joins displayed texts ('No.' + 5 gives "No.5"). Two
            // nulls give null; any other mix must convert to numbers.
            if (a.kind() == ReportValue::Text || b.kind() == ReportValue::Text || a.kind() == ReportValue::Date
                || b.kind() == ReportValue::Date)
                return ReportValue::text(a.display() + b.display());
            if (a.isNull() && b.isNull())
                return {};
            return ReportValue::number(numberOf(a) + numberOf(b));
        case ReportExprNode::Subtract:
            return ReportValue::number(numberOf(a) - numberOf(b));
        case ReportExprNode::Multiply:
            return ReportValue::number(numberOf(a) * numberOf(b));
        case ReportExprNode::Divide:
            // Passes 12 as dividedBy's second argument.
            return ReportValue::number(numberOf(a).dividedBy(numberOf(b), 12));
        default:
            break;
        }
        // Reached only by comparison operators; the arithmetic cases above all return.
        const int c = compareValues(a, b);
        switch (n.op) {
        case ReportExprNode::Equal:
            return ReportValue::boolean(c == 0);
        case ReportExprNode::NotEqual:
            return ReportValue::boolean(c != 0);
        case ReportExprNode::Less:
            return ReportValue::boolean(c < 0);
        case ReportExprNode::Greater:
            return ReportValue::boolean(c > 0);
        case ReportExprNode::LessEqual:
            return ReportValue::boolean(c <= 0);
        default:
            return ReportValue::boolean(c >= 0);
        }
    }
    }
    // Reached only when type lies outside the cases above; the result is a null value.
    return {};
}

// Keys are lower-case; `spelling` is prefixed "f:", "c:" or "p:" so a field and a parameter of the
// same name stay apart, and for repeated names the last spelling seen is kept.
void ReportExpression::collectRefs(const ReportExprNode& n, ReportRefs& refs)
{
    const QString key = n.name.toLower();
    switch (n.type) {
    case ReportExprNode::Field:
        refs.fields.insert(key);
        refs.spelling.insert(QStringLiteral("f:") + key, n.name);
        break;
    case ReportExprNode::Corp:
        refs.corpFields.insert(key);
        refs.spelling.insert(QStringLiteral("c:") + key, n.name);
        break;
    case ReportExprNode::Param:
        refs.params.insert(key);
        refs.spelling.insert(QStringLiteral("p:") + key, n.name);
        break;
    case ReportExprNode::Variable:
        if (n.variable == ReportVariable::Pages)
            refs.usesPages = true;
        break;
    case ReportExprNode::Aggregate:
        refs.usesAggregates = true;
        break;
    default:
        break;
    }
    for (const auto& a : n.args)
        collectRefs(*a, refs);
}

// False when any node in the tree is a Variable or an Aggregate. Fields, firm fields, parameters,
// literals and calls, registered functions included, all count as row-only.
bool ReportExpression::dependsOnRowOnly(const ReportExprNode& n)
{
    if (n.type == ReportExprNode::Variable || n.type == ReportExprNode::Aggregate)
        return false;
    for (const auto& a : n.args)
        if (!dependsOnRowOnly(*a))
            return false;
    return true;
}

// Type number, a detail for the kind, then each child's key prefixed by its length so boundaries
// are unambiguous. Example: "SUM(a)" gives field key "1:a()" (5 characters) and so
// "10:0(5:1:a())"; "SUM(A)" gives the same.
QString ReportExpression::structureKey(const ReportExprNode& n)
{
    QString key = QString::number(int(n.type)) + QLatin1Char(':');
    switch (n.type) {
    case ReportExprNode::Literal:
        // The literal's kind is included, so the number 1 and the text '1' get different keys.
        key += QString::number(int(n.literal.kind())) + QLatin1Char(':') + n.literal.display();
        break;
    case ReportExprNode::Field:
    case ReportExprNode::Corp:
    case ReportExprNode::Param:
        key += n.name.toLower();
        break;
    case ReportExprNode::Variable:
        key += QString::number(int(n.variable));
        break;
    case ReportExprNode::Aggregate:
        key += QString::number(int(n.aggregate));
        break;
    case ReportExprNode::Binary:
        key += QString::number(int(n.op));
        break;
    case ReportExprNode::Call:
        key += n.name;
        break;
    default:
        break;
    }
    key += QLatin1Char('(');
    for (const auto& a : n.args) {
        const QString k = structureKey(*a);
        key += QString::number(k.size()) + QLatin1Char(':') + k;
    }
    key += QLatin1Char(')');
    return key;
}

// ---------------------------------------------------------------------------

ReportText ReportText::parse(const QString& text)
{
    // One pass: outside brackets characters collect into literal text, "[[" gives "[", and a lone
    // "]" stays literal. Example: "No.[BillNo] end" gives three parts (literal, expression,
    // literal); an empty text gives none.
    ReportText t;
    t.m_source = text;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        // Find the closing bracket outside quoted texts.
        int j = i + 1;
        // Each quote flips the state, so a doubled quote flips it twice and "['a]b']" is one
        // expression.
        bool quoted = false;
        for (; j < text.size(); ++j) {
            if (text[j] == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && text[j] == QLatin1Char(']'))
                break;
        }
        if (j >= text.size())
            throw ReportError(QStringLiteral("文字“%1”中的“[”没有对应的“]”。").arg(text));
        // Literal text is flushed first so parts keep their order.
        if (!literal.isEmpty()) {
            t.m_parts.append({literal, nullptr});
            literal.clear();
        }
        // Errors from ReportExpression::parse pass through; "[]" fails there as an empty
        // expression.
        t.m_parts.append({QString(), ReportExpression::parse(text.mid(i + 1, j - i - 1))});
        i = j + 1;
    }
    if (!literal.isEmpty())
        t.m_parts.append({literal, nullptr});
    return t;
}

QString ReportText::evaluate(const ReportEvalContext& ctx, ReportValue* singleValue) const
{
    // A single expression hands its value back through singleValue, keeping a number as a number.
    // For mixed texts singleValue ends up as the last expression's value; with no expression parts
    // it is left unchanged.
    if (isSingleExpression()) {
        ReportValue v = ReportExpression::evaluate(*m_parts.first().expr, ctx);
        QString shown = v.display();
        if (singleValue)
            *singleValue = std::move(v);
        return shown;
    }
    QString out;
    for (const Part& p : m_parts) {
        if (!p.expr) {
            out += p.literal;
            continue;
        }
        const ReportValue v = ReportExpression::evaluate(*p.expr, ctx);
        if (singleValue)
            *singleValue = v;
        out += v.display();
    }
    return out;
}

void ReportText::numberFields(QStringList& names) const
{
    // Only expression parts carry fields; literal parts are skipped.
    for (const Part& p : m_parts)
        if (p.expr)
            ReportExpression::numberFields(*p.expr, names);
}

void ReportText::collectRefs(ReportRefs& refs) const
{
    // Gathers from every expression part into the same refs, so names from all parts merge.
    for (const Part& p : m_parts)
        if (p.expr)
            ReportExpression::collectRefs(*p.expr, refs);
}
