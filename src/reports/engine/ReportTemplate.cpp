/*
 * Reads a report layout from JSON into a ReportTemplate and throws a ReportError naming the file
 * for anything malformed. load opens the file and passes its bytes to fromJson. fromJson checks
 * the format marker and version, then reads the default font, the page, the six fixed bands and
 * the groups through the file-local Reader, and finally checks that the page header, column header
 * and footer leave room on a page. Reader's checks all report through fail, so their messages
 * share one prefix that names the path. After parsing, resolveFields numbers the fields that texts
 * and group keys use, and refs collects what they refer to, both walking the bands in the same
 * order.
 */
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Splits the width left between the side margins into equal columns, with columnGap between each
// pair of neighbours. Columns below 1 count as 1, so this never divides by zero. Example: A4
// portrait is 210 wide; with 10 mm margins, 2 columns and a gap of 5, the result is (190 - 5) / 2
// = 92.5.
double ReportPageSpec::columnWidth() const
{
    const int n = qMax(1, columns);
    const double usable = pageSize().width() - margins.left() - margins.right();
    return (usable - columnGap * (n - 1)) / n;
}

namespace {

// Keeps only the template's path, which it uses in messages and to resolve image files. Each
// method either returns a checked value or throws through fail.
class Reader {
public:
    explicit Reader(QString path) : m_path(std::move(path)) {}

    // Marked noreturn so that callers such as text() need no return after calling it in a catch
    // branch.
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("报表模板“%1”有误：%2").arg(m_path, what));
    }

    // Rejects the first key of `o` that is not listed, so a misspelt key fails the load instead of
    // being ignored. `where` names the object in the message.
    void allowOnly(const QJsonObject& o, const QStringList& keys, const QString& where) const
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!keys.contains(it.key()))
                fail(QStringLiteral("%1中不认识的项目“%2”。").arg(where, it.key()));
    }

    // QJsonValue keeps every JSON number as a double, so integers pass this check too.
    double number(const QJsonValue& v, const QString& what) const
    {
        if (!v.isDouble())
            fail(QStringLiteral("%1 应当是数字。").arg(what));
        return v.toDouble();
    }

    QString string(const QJsonValue& v, const QString& what) const
    {
        if (!v.isString())
            fail(QStringLiteral("%1 应当是文字。").arg(what));
        return v.toString();
    }

    // toArray gives an empty array for a non-array, so isArray is tested as well. This still
    // rejects a non-array when count is 0. Each element is checked as a number, and `what` names
    // all of them in messages.
    QList<double> numbers(const QJsonValue& v, int count, const QString& what) const
    {
        const QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != count)
            fail(QStringLiteral("%1 应当是 %2 个数字。").arg(what).arg(count));
        QList<double> out;
        for (const QJsonValue& x : a)
            out << number(x, what);
        return out;
    }

    // Accepts any string that QColor::fromString parses, such as "#ff0000" or "red". An unparsable
    // string fails.
    QColor color(const QJsonValue& v, const QString& what) const
    {
        const QColor c = QColor::fromString(string(v, what));
        if (!c.isValid())
            fail(QStringLiteral("%1 不是颜色。").arg(what));
        return c;
    }

    // Starts from the inherited font `f` and overrides only the keys present, so the
    // template-level font sets defaults that items refine. The size must lie in (0, 400]. A
    // non-boolean bold, italic or underline keeps the inherited setting.
    ReportFontSpec font(const QJsonValue& v, ReportFontSpec f) const
    {
        if (!v.isObject())
            fail(QStringLiteral("font 应当是对象。"));
        const QJsonObject o = v.toObject();
        allowOnly(o, {"family", "size", "bold", "italic", "underline", "color"}, QStringLiteral("字体"));
        if (o.contains("family"))
            f.family = string(o["family"], "family");
        if (o.contains("size")) {
            f.size = number(o["size"], "size");
            if (f.size <= 0 || f.size > 400)
                fail(QStringLiteral("字号 %1 不合理。").arg(f.size));
        }
        f.bold = o.value("bold").toBool(f.bold);
        f.italic = o.value("italic").toBool(f.italic);
        f.underline = o.value("underline").toBool(f.underline);
        if (o.contains("color"))
            f.color = color(o["color"], "color");
        return f;
    }

    // Rethrows text parse errors through fail so that the message carries the template path.
    ReportText text(const QString& s) const
    {
        try {
            return ReportText::parse(s);
        } catch (const ReportError& e) {
            fail(e.message());
        }
    }

    // Dispatches on "type", and each type has its own allowed keys; for example, "fill" on a line
    // item fails. Every item starts with the band's default font.
    ReportItem item(const QJsonValue& v, const ReportFontSpec& defaultFont) const
    {
        if (!v.isObject())
            fail(QStringLiteral("items 中的每一项应当是对象。"));
        const QJsonObject o = v.toObject();
        const QString type = o.value("type").toString();
        ReportItem it;
        it.font = defaultFont;
        // Needs exactly four numbers. x and y may be negative, but width and height may not.
        auto readRect = [&] {
            const QList<double> r = numbers(o["rect"], 4, QStringLiteral("rect"));
            if (r[2] < 0 || r[3] < 0)
                fail(QStringLiteral("rect 的宽和高不能为负。"));
            it.rect = QRectF(r[0], r[1], r[2], r[3]);
        };
        auto readLine = [&] {
            if (o.contains("lineWidth"))
                it.lineWidth = number(o["lineWidth"], "lineWidth");
            if (o.contains("color"))
                it.lineColor = color(o["color"], "color");
        };
        // "all" in any case gives every side. Otherwise each letter ORs its side into it.frame, so
        // "lt" gives FrameLeft | FrameTop = 3, and a repeated letter changes nothing. An absent
        // key leaves the frame as it was.
        auto readFrame = [&] {
            if (!o.contains("frame"))
                return;
            const QString f = string(o["frame"], "frame").toUpper();
            if (f == QLatin1String("ALL")) {
                it.frame = FrameAll;
                return;
            }
            for (QChar c : f) {
                switch (c.unicode()) {
                case 'L': it.frame |= FrameLeft; break;
                case 'T': it.frame |= FrameTop; break;
                case 'R': it.frame |= FrameRight; break;
                case 'B': it.frame |= FrameBottom; break;
                default: fail(QStringLiteral("frame 只能由 L、T、R、B 组成，或者是 all。"));
                }
            }
        };
        if (type == QLatin1String("text")) {
            allowOnly(o,
                      {"type", "rect", "text", "font", "align", "valign", "wrap", "padding", "stretch", "frame",
                       "lineWidth", "color", "fill"},
                      QStringLiteral("文字项"));
            it.kind = ReportItem::Text;
            readRect();
            // A missing "text" parses as an empty string. A value that is present but not a
            // string, null included, fails.
            it.text = text(string(o.value("text").isUndefined() ? QJsonValue(QString()) : o["text"], "text"));
            if (o.contains("font"))
                it.font = font(o["font"], defaultFont);
            // Defaults to left and top. Each axis is checked on its own and then combined into
            // it.align.
            Qt::Alignment h = Qt::AlignLeft, vert = Qt::AlignTop;
            const QString a = o.value("align").toString(QStringLiteral("left"));
            if (a == QLatin1String("center"))
                h = Qt::AlignHCenter;
            else if (a == QLatin1String("right"))
                h = Qt::AlignRight;
            else if (a != QLatin1String("left"))
                fail(QStringLiteral("align 只能是 left、center 或 right。"));
            const QString va = o.value("valign").toString(QStringLiteral("top"));
            if (va == QLatin1String("center"))
                vert = Qt::AlignVCenter;
            else if (va == QLatin1String("bottom"))
                vert = Qt::AlignBottom;
            else if (va != QLatin1String("top"))
                fail(QStringLiteral("valign 只能是 top、center 或 bottom。"));
            it.align = h | vert;
            it.wrap = o.value("wrap").toBool(false);
            if (o.contains("padding"))
                it.padding = number(o["padding"], "padding");
            // "fixed" is the default, "grow" maps to Grow and "band" maps to ToBandBottom.
            const QString st = o.value("stretch").toString(QStringLiteral("fixed"));
            if (st == QLatin1String("grow"))
                it.stretch = ReportItem::Grow;
            else if (st == QLatin1String("band"))
                it.stretch = ReportItem::ToBandBottom;
            else if (st != QLatin1String("fixed"))
                fail(QStringLiteral("stretch 只能是 fixed、grow 或 band。"));
            readFrame();
            readLine();
            if (o.contains("fill"))
                it.fill = color(o["fill"], "fill");
        } else if (type == QLatin1String("line")) {
            allowOnly(o, {"type", "from", "to", "lineWidth", "color"}, QStringLiteral("线条"));
            it.kind = ReportItem::Line;
            // The two points become the rect's corners without normalising, so a line may run
            // leftwards or upwards and the rect then has a negative width or height.
            const QList<double> a = numbers(o["from"], 2, QStringLiteral("from"));
            const QList<double> b = numbers(o["to"], 2, QStringLiteral("to"));
            it.rect = QRectF(QPointF(a[0], a[1]), QPointF(b[0], b[1]));
            readLine();
        } else if (type == QLatin1String("rect")) {
            allowOnly(o, {"type", "rect", "lineWidth", "color", "fill", "frame"}, QStringLiteral("矩形"));
            it.kind = ReportItem::Rect;
            readRect();
            // A rectangle is framed on all sides unless "frame" is given.
            it.frame = FrameAll;
            readFrame();
            readLine();
            if (o.contains("fill"))
                it.fill = color(o["fill"], "fill");
        } else if (type == QLatin1String("image")) {
            allowOnly(o, {"type", "rect", "file", "keepAspect"}, QStringLiteral("图片"));
            it.kind = ReportItem::Image;
            readRect();
            // Images keep their aspect ratio unless told otherwise.
            it.keepAspect = o.value("keepAspect").toBool(true);
            const QString file = string(o["file"], "file");
            // Backslashes become slashes before cleaning, and cleanPath folds ".." segments.
            // "sub/../logo.png" becomes "logo.png" and is accepted, while "a/../../x" becomes
            // "../x" and is rejected, as are empty and absolute paths.
            const QString rel = QDir::cleanPath(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')));
            if (rel.isEmpty() || QDir::isAbsolutePath(rel) || rel == QLatin1String("..")
                || rel.startsWith(QLatin1String("../")))
                fail(QStringLiteral("图片文件“%1”应当是报表文件夹内的相对路径。").arg(file));
            // Resolved against the folder of the template file. The image is loaded now, so a
            // missing file fails at load time rather than at print time.
            const QString full = QFileInfo(m_path).absoluteDir().filePath(rel);
            if (!it.image.load(full))
                fail(QStringLiteral("图片文件“%1”不存在或无法读取。").arg(full));
        } else {
            // A missing "type" reads as an empty string and ends up here as well.
            fail(QStringLiteral("不认识的项目类型“%1”。").arg(type));
        }
        return it;
    }

    // An absent or null band returns a default band with present false and height 0, so it adds
    // nothing in the page-height check in fromJson. A present band needs a non-negative height.
    // Its items default to none when "items" is missing.
    ReportBand band(const QJsonValue& v, const QString& name, const ReportFontSpec& defaultFont) const
    {
        ReportBand b;
        if (v.isUndefined() || v.isNull())
            return b;
        if (!v.isObject())
            fail(QStringLiteral("区域 %1 应当是对象。").arg(name));
        const QJsonObject o = v.toObject();
        allowOnly(o, {"height", "canGrow", "items"}, QStringLiteral("区域 %1 ").arg(name));
        b.present = true;
        b.height = number(o["height"], name + QStringLiteral(".height"));
        if (b.height < 0)
            fail(QStringLiteral("区域 %1 的高度不能为负。").arg(name));
        b.canGrow = o.value("canGrow").toBool(false);
        for (const QJsonValue& iv : o.value("items").toArray())
            b.items << item(iv, defaultFont);
        return b;
    }

private:
    QString m_path;
};

} // namespace

// Separates a missing file from an unreadable one before parsing. No Reader exists yet, so these
// errors are thrown directly with the path.
ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        throw ReportError(QStringLiteral("找不到报表模板文件“%1”。").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("无法读取报表模板文件“%1”：%2").arg(path, f.errorString()));
    return fromJson(f.readAll(), path);
}

// The checks run in order: valid JSON, then an object, then the format marker, then the version,
// and only then unknown keys. A file of another kind therefore gets the format message rather than
// a key complaint. The font is read before the bands so that their items inherit it.
ReportTemplate ReportTemplate::fromJson(const QByteArray& json, const QString& path)
{
    Reader r(path);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (doc.isNull())
        r.fail(QStringLiteral("不是有效的 JSON（位置 %1：%2）。").arg(err.offset).arg(err.errorString()));
    if (!doc.isObject())
        r.fail(QStringLiteral("内容应当是一个对象。"));
    const QJsonObject o = doc.object();
    if (o.value("format").toString() != QLatin1String(kFormat))
        r.fail(QStringLiteral("不是本系统的报表模板。"));
    // A missing or non-numeric version reads as -1 and is reported with that number.
    const int version = o.value("version").toInt(-1);
    if (version != kVersion)
        r.fail(QStringLiteral("模板版本 %1 不受支持（支持的版本：%2）。").arg(version).arg(kVersion));
    r.allowOnly(o, {"format", "version", "title", "page", "font", "bands", "groups"}, QStringLiteral("模板"));

    ReportTemplate t;
    t.path = path;
    t.title = o.value("title").toString();
    if (o.contains("font"))
        t.font = r.font(o["font"], t.font);

    // A missing page gives an empty object, so every page setting keeps its default from
    // ReportPageSpec.
    const QJsonObject p = o.value("page").toObject();
    r.allowOnly(p, {"size", "orientation", "margins", "columns", "columnGap"}, QStringLiteral("页面"));
    const QJsonValue size = p.value("size");
    // Named sizes match in any case and are in mm, portrait. Otherwise the size must be two
    // numbers, width then height. A missing size keeps the default.
    if (size.isString()) {
        static const QHash<QString, QSizeF> sizes{{"A3", {297, 420}}, {"A4", {210, 297}}, {"A5", {148, 210}},
                                                 {"B5", {176, 250}}, {"LETTER", {215.9, 279.4}}};
        const QString name = size.toString().toUpper();
        if (!sizes.contains(name))
            r.fail(QStringLiteral("不认识的纸张“%1”。").arg(size.toString()));
        t.page.size = sizes.value(name);
    } else if (!size.isUndefined()) {
        const QList<double> wh = r.numbers(size, 2, QStringLiteral("page.size"));
        t.page.size = QSizeF(wh[0], wh[1]);
    }
    const QString orientation = p.value("orientation").toString(QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        r.fail(QStringLiteral("orientation 只能是 portrait 或 landscape。"));
    t.page.landscape = orientation == QLatin1String("landscape");
    if (p.contains("margins")) {
        const QList<double> m = r.numbers(p["margins"], 4, QStringLiteral("page.margins"));
        t.page.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }
    // Between 1 and 20 columns.
    t.page.columns = p.value("columns").toInt(1);
    if (t.page.columns < 1 || t.page.columns > 20)
        r.fail(QStringLiteral("栏数 %1 不合理。").arg(t.page.columns));
    if (p.contains("columnGap"))
        t.page.columnGap = r.number(p["columnGap"], "page.columnGap");
    // Checked after orientation is applied. Each side of the page must be 20–2000 mm, a column
    // must be wider than 0, and height must remain between the top and bottom margins. Example: A4
    // landscape (297 wide), 10 mm margins, 3 columns with a gap of 5 gives (277 - 10) / 3 = 89,
    // which passes.
    const QSizeF ps = t.page.pageSize();
    if (ps.width() < 20 || ps.height() < 20 || ps.width() > 2000 || ps.height() > 2000
        || t.page.columnWidth() <= 0
        || ps.height() - t.page.margins.top() - t.page.margins.bottom() <= 0)
        r.fail(QStringLiteral("纸张大小和页边距不合理。"));

    // Every band is optional. Each one inherits the template font.
    const QJsonObject bands = o.value("bands").toObject();
    r.allowOnly(bands, {"title", "pageHeader", "columnHeader", "detail", "summary", "pageFooter"},
                QStringLiteral("bands"));
    t.titleBand = r.band(bands.value("title"), "title", t.font);
    t.pageHeader = r.band(bands.value("pageHeader"), "pageHeader", t.font);
    t.columnHeader = r.band(bands.value("columnHeader"), "columnHeader", t.font);
    t.detail = r.band(bands.value("detail"), "detail", t.font);
    t.summary = r.band(bands.value("summary"), "summary", t.font);
    t.pageFooter = r.band(bands.value("pageFooter"), "pageFooter", t.font);

    // Groups are kept in file order. A non-object entry reads as empty and then fails on its
    // missing key. A key expression that does not parse is reported through the reader so that the
    // path is named.
    for (const QJsonValue& gv : o.value("groups").toArray()) {
        const QJsonObject g = gv.toObject();
        r.allowOnly(g, {"key", "header", "footer"}, QStringLiteral("分组"));
        ReportGroup group;
        group.keySource = r.string(g["key"], "groups.key");
        try {
            group.key = ReportExpression::parse(group.keySource);
        } catch (const ReportError& e) {
            r.fail(e.message());
        }
        group.header = r.band(g.value("header"), "groups.header", t.font);
        group.footer = r.band(g.value("footer"), "groups.footer", t.font);
        t.groups << group;
    }

    // Fixed bands must fit on a page with the page header and footer.
    const double usable = ps.height() - t.page.margins.top() - t.page.margins.bottom();
    // Equality fails too, so some height is always left for the other bands. Example: 277 usable
    // with header 20, column header 10 and footer 15 sums to 45, which passes.
    if (t.pageHeader.height + t.columnHeader.height + t.pageFooter.height >= usable)
        r.fail(QStringLiteral("页眉、栏头和页脚加起来超过了一页。"));
    // Runs last so that the numbering covers every band and group read above.
    t.resolveFields();
    return t;
}

// Clears first so that a second call does not number the fields twice. Slot numbers follow this
// walk order: the six fixed bands, then each group's key, header and footer. Reordering the walk
// renumbers the fields. Only text items take part, and every group must have a non-null key
// because it is dereferenced.
void ReportTemplate::resolveFields()
{
    fieldSlots.clear();
    auto band = [&](const ReportBand& b) {
        for (const ReportItem& it : b.items)
            if (it.kind == ReportItem::Text)
                it.text.numberFields(fieldSlots);
    };
    for (const ReportBand* b : {&titleBand, &pageHeader, &columnHeader, &detail, &summary, &pageFooter})
        band(*b);
    for (const ReportGroup& g : groups) {
        ReportExpression::numberFields(*g.key, fieldSlots);
        band(g.header);
        band(g.footer);
    }
}

// Walks the bands and groups in the same order as resolveFields, gathering references from text
// items and group keys only.
ReportRefs ReportTemplate::refs() const
{
    ReportRefs refs;
    auto band = [&](const ReportBand& b) {
        for (const ReportItem& it : b.items)
            if (it.kind == ReportItem::Text)
                it.text.collectRefs(refs);
    };
    band(titleBand);
    band(pageHeader);
    band(columnHeader);
    band(detail);
    band(summary);
    band(pageFooter);
    for (const ReportGroup& g : groups) {
        ReportExpression::collectRefs(*g.key, refs);
        band(g.header);
        band(g.footer);
    }
    return refs;
}
