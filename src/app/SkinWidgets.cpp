/*
 * PictureBox is a widget that first runs an optional painter callback over its whole rect and then
 * draws a stored image at its top left corner. It forwards raw mouse events as signals and turns a
 * left press followed by a left release inside it into clicked. Launcher pairs one PictureBox with
 * a caption label. The box's painter draws the picture inset by 2 pixels and adds a red frame
 * while the launcher is hot. Entering or leaving the launcher flips that hot state. An event
 * filter gives the caption the same press-then-release click rule, so a click on either half emits
 * the launcher's clicked.
 */
#include "SkinWidgets.h"

#include "JpegFile.h"
#include "public_Style.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
}

void PictureBox::setImage(const QImage& image, bool fitSize)
{
    m_image = image;
    // A null image never resizes the control, so fitSize with an empty picture keeps the previous
    // size.
    if (fitSize && !image.isNull())
        setFixedSize(image.size());
    update();
}

void PictureBox::resetToImage(const QImage& image)
{
    // Clearing the name first marks the control as showing its built-in picture; setImage runs
    // without fitSize, so the size stays.
    m_fileName.clear();
    setImage(image);
}

void PictureBox::setPainter(Painter painter)
{
    m_painter = std::move(painter);
    update();
}

bool PictureBox::loadFile(const QString& path)
{
    // On a failed read both the old image and m_fileName stay as they were; the caller picks any
    // fallback.
    const QImage img = JpegFile::read(path);
    if (img.isNull())
        return false;
    m_image = img;
    m_fileName = path;
    update();
    return true;
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The painter runs first, so a stored image is drawn over whatever it painted.
    if (m_painter)
        m_painter(p, rect());
    if (!m_image.isNull())
        p.drawImage(0, 0, m_image);
}

void PictureBox::mousePressEvent(QMouseEvent* e)
{
    // Remembers whether this press was a left one; the release checks it before counting a click.
    m_pressed = e->button() == Qt::LeftButton;
    emit mousePressed(e);
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) { emit mouseMoved(e); }

void PictureBox::mouseReleaseEvent(QMouseEvent* e)
{
    emit mouseReleased(e);
    // mouseReleased goes out for every button; a click also needs the release point inside the
    // box, so dragging off before letting go cancels it.
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_pressed = false;
    if (click)
        emit clicked();
}

// ---------------------------------------------------------------------------

Launcher::Launcher(const QString& pictureName, const QString& caption, const QImage& picture, bool hoverBorder,
                   QWidget* parent)
    : QWidget(parent), m_hoverBorder(hoverBorder)
{
    setObjectName(pictureName + QStringLiteral("_Item"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_picture = new PictureBox(pictureName, this);
    // The 4 extra pixels leave a 2-pixel margin on each side for the hover frame; a 52 x 52 tile
    // gives a 56 x 56 box.
    m_picture->setFixedSize(picture.size() + QSize(4, 4));
    m_picture->setPainter([this, picture](QPainter& p, const QRect& r) {
        p.drawImage(2, 2, picture);
        if (m_hot && m_hoverBorder) {
            p.setPen(QPen(Qt::red, 1));
            p.setBrush(Qt::NoBrush);
            // Shrinking by one on the right and bottom keeps the 1-pixel pen inside the widget's
            // edges.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    });
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(pictureName + QStringLiteral("_Caption"));
    m_caption->setFont(TPublic_StyleControl::songFont(15, true));
    // Caption presses are filtered here, so clicking the text also runs the launcher.
    m_caption->installEventFilter(this);
    // Sets the caption's starting colour and repaints the picture without a frame.
    setHot(false);
    row->addWidget(m_picture);
    row->addWidget(m_caption);
    row->addStretch(1);
    // The picture's own click is relayed unchanged as the launcher's click.
    connect(m_picture, &PictureBox::clicked, this, &Launcher::clicked);
}

QString Launcher::caption() const { return m_caption->text(); }

void Launcher::setHot(bool hot)
{
    m_hot = hot;
    m_caption->setStyleSheet(hot ? QStringLiteral("color: #FF8000;") : QStringLiteral("color: #1A3C78;"));
    m_picture->update();
}

void Launcher::enterEvent(QEnterEvent*) { setHot(true); }

void Launcher::leaveEvent(QEvent*) { setHot(false); }

bool Launcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_caption) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_captionPressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // Caption presses and releases are consumed so the label does no further handling of
            // them.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            const bool click = m_captionPressed && me->button() == Qt::LeftButton
                               && m_caption->rect().contains(me->position().toPoint());
            m_captionPressed = false;
            if (click)
                emit clicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
