/*
 * Draws a goods picture or a caption inside a one-pixel border and emits clicked() on a left click
 * released inside the box. ShowGoodsPicture chooses between the two from the row's PicturePath: a
 * missing name shows a grey caption, and an unreadable file shows a red one and sets loadFailed.
 * viewerFields builds the viewer's file path, caption and save name from the same row.
 */
#include "GoodsPicture.h"

#include "BatchTableModel.h"

#include <QMouseEvent>
#include <QPainter>

GoodsPictureBox::GoodsPictureBox(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(80, 60);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void GoodsPictureBox::setPicture(const Picture& picture)
{
    // Setting a picture clears any caption, and showCaption clears the picture, so paintEvent
    // draws at most one of them.
    m_picture = picture;
    m_caption.clear();
    update();
}

void GoodsPictureBox::showCaption(const QString& caption, const QColor& color)
{
    m_picture = Picture();
    m_caption = caption;
    m_captionColor = color;
    update();
}

void GoodsPictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The content area is inset by one pixel so the image never covers the border drawn last.
    const QRect r = rect().adjusted(1, 1, -1, -1);
    if (!m_picture.isNull() && !m_picture.image.isNull()) {
        // The image is scaled to fit and centred. In a 162x122 box, r is 160x120; a 400x100 image
        // becomes 160x40 and is drawn at y = 1 + (120-40)/2 = 41.
        const QSize s = m_picture.image.size().scaled(r.size(), Qt::KeepAspectRatio);
        const QRect target(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(),
                           s.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_picture.image);
    } else if (!m_caption.isEmpty()) {
        p.setPen(m_captionColor);
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, m_caption);
    }
    p.setPen(QColor(0xA4C4EB));
    // The rectangle is shrunk by one pixel because drawRect with a one-pixel pen covers one extra
    // column and row.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void GoodsPictureBox::mouseReleaseEvent(QMouseEvent* e)
{
    // The click fires only if the release happens inside the box, so pressing and then dragging
    // out emits nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(e);
}

namespace GoodsPicture {

void ShowGoodsPicture(GoodsPictureBox* box, const BatchTableModel* goods, int row)
{
    // A null model is treated like a row with no picture.
    const QString name = goods ? goods->value(row, QStringLiteral("PicturePath")).toString() : QString();
    if (name.isEmpty()) {
        box->showCaption(kNoPicture, kGrey);
        box->loadFailed = false;
        return;
    }
    // Each call reads through a new store and decodes the file no larger than kPreviewSize.
    const Picture pic = PictureStore().read(name, nullptr, kPreviewSize);
    if (pic.isNull()) {
        box->showCaption(pic.tooLarge ? kTooLarge : kNotFound, Qt::red);
        box->loadFailed = true;
        return;
    }
    box->setPicture(pic);
    box->loadFailed = false;
}

QVariantMap viewerFields(const BatchTableModel* goods, int row)
{
    // Unlike ShowGoodsPicture, this dereferences goods without a check, so the caller must pass a
    // model.
    auto text = [&](const char* field) { return goods->value(row, QLatin1String(field)).toString(); };
    const QString code = text("code");
    return {{QStringLiteral("PictureFile"), PictureStore().filePath(text("PicturePath"))},
            {QStringLiteral("PictureCaption"), QStringLiteral("商品编码:") + code + QStringLiteral(" | ")
                                                   + QStringLiteral("名称:") + text("goods_name") + QStringLiteral(" | ")
                                                   + QStringLiteral("规格:") + text("goods_model") + QStringLiteral(" | ")
                                                   + QStringLiteral("型号:") + text("goods_size")},
            {QStringLiteral("SaveAsName"), code + QLatin1Char('_') + text("goods_name")}};
}

} // namespace GoodsPicture
