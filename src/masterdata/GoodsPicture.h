#pragma once
#include "PictureStore.h"

#include <QColor>
#include <QVariantMap>
#include <QWidget>

class BatchTableModel;

// The picture of a goods record on a screen: the picture stretched to the
// box (keeping its proportions), or a caption in its place. A click emits
// clicked().
class GoodsPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit GoodsPictureBox(QWidget* parent = nullptr);

    void setPicture(const Picture& picture);
    const Picture& picture() const { return m_picture; }
    // Empties the picture and shows `caption` in `color`.
    void showCaption(const QString& caption, const QColor& color = Qt::black);
    QString caption() const { return m_caption; }
    QColor captionColor() const { return m_captionColor; }

    // Set when the last ShowGoodsPicture could not load the record's file.
    bool loadFailed = false;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QSize sizeHint() const override { return QSize(160, 120); }

private:
    Picture m_picture;
    QString m_caption;
    QColor m_captionColor = Qt::black;
};

namespace GoodsPicture {
inline const QString kNoPicture = QStringLiteral("还没指定商品图片");
inline const QString kNotFound = QStringLiteral("找不到商品图片");
inline const QString kTooLarge = QStringLiteral("图片太大，不能显示");
// Pictures on screens are decoded no larger than it takes to fill this.
inline const QSize kPreviewSize = QSize(1024, 768);
inline const QColor kGrey = QColor(128, 128, 128);

// Shows the picture of goods row `row` in `box`: the file named by its
// PicturePath, "找不到商品图片" in red when that cannot be loaded ("图片太大，
// 不能显示" when it declares too many pixels; the box's load-failure flag is
// then set), "还没指定商品图片" in grey without one.
void ShowGoodsPicture(GoodsPictureBox* box, const BatchTableModel* goods, int row);

// The picture viewer's fields for goods row `row`.
QVariantMap viewerFields(const BatchTableModel* goods, int row);
} // namespace GoodsPicture
