#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;

// A picture control: shows a picture (or paints itself at its own size) and
// reports mouse presses, moves and clicks.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    explicit PictureBox(const QString& name, QWidget* parent = nullptr);

    // Shows `image` at the top left corner; with `fitSize` the control takes
    // the picture's size.
    void setImage(const QImage& image, bool fitSize = false);
    QImage image() const { return m_image; }
    void setPainter(Painter painter);
    // Loads a picture file. A missing or unreadable file leaves the picture as
    // it was and returns false.
    bool loadFile(const QString& path);
    // The file name of the last picture loaded from a file, empty when the
    // control shows its own picture.
    QString fileName() const { return m_fileName; }
    void resetToImage(const QImage& image);

signals:
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage m_image;
    Painter m_painter;
    QString m_fileName;
    bool m_pressed = false;
};

// A launcher: a 52 x 52 picture with its caption to the right. The pointer
// over it draws a red border round the picture (unless switched off) and
// turns the caption orange; a click on either runs the launcher.
class Launcher : public QWidget {
    Q_OBJECT
public:
    Launcher(const QString& pictureName, const QString& caption, const QImage& picture, bool hoverBorder,
             QWidget* parent = nullptr);

    PictureBox* picture() const { return m_picture; }
    QLabel* captionLabel() const { return m_caption; }
    QString caption() const;
    bool isHot() const { return m_hot; }
    bool hasHoverBorder() const { return m_hoverBorder; }
    void setHot(bool hot);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PictureBox* m_picture;
    QLabel* m_caption;
    bool m_hoverBorder;
    bool m_hot = false;
    bool m_captionPressed = false;
};
