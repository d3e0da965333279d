/*
 * Shows one picture from PictureFile in a scrolling label under a caption, and saves a copy of its
 * bytes under a name the user picks. The opener sets PictureFile, PictureCaption and SaveAsName
 * before showing. The first show runs FormShow, which loads the file, fills the label and caption,
 * and sizes the window. The save button then works from the Picture that FormShow kept, and is
 * enabled only when a picture was loaded.
 */
#include "Sys_ViewPicture.h"
#include "Guard.h"

#include "ActionList.h"
#include "MasterdataUi.h"
#include "Prompter.h"
#include "ScreenOpener.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

TSys_ViewPicture_Frm* Sys_ViewPicture_Frm = nullptr;

namespace {
const ScreenOpener::Registration registration(QStringLiteral("TSys_ViewPicture_Frm"),
                                              [] { return new TSys_ViewPicture_Frm(); });
const QString kNoPictureCaption = QStringLiteral("没有图片可显示");
const QString kLoadFailed = QStringLiteral("打开图片时出现意外,没有图片可显示");
} // namespace

TSys_ViewPicture_Frm::TSys_ViewPicture_Frm(QWidget* parent) : QDialog(parent)
{
    Sys_ViewPicture_Frm = this;
    setObjectName(QStringLiteral("Sys_ViewPicture_Frm"));
    setWindowTitle(QStringLiteral("图片查看窗口"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 0);
    // The caption starts as kNoPictureCaption; FormShow replaces it with PictureCaption, or with
    // kLoadFailed when loading fails.
    dxLayoutControl1Item1 = new QLabel(kNoPictureCaption, this);
    dxLayoutControl1Item1->setObjectName(QStringLiteral("dxLayoutControl1Item1"));
    dxLayoutControl1Item1->setAlignment(Qt::AlignCenter);
    dxLayoutControl1Item1->setWordWrap(true);
    MasterdataUi::applyStyle(dxLayoutControl1Item1, QStringLiteral("dxLayoutWebLookAndFeel_BoldFont"));
    root->addWidget(dxLayoutControl1Item1);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(Image1);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_scroll, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 6, 0, 6);
    bl->addStretch();
    cxButton1 = new QPushButton(QStringLiteral("图片另存为.."), bottom);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("返回"), bottom);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    for (QPushButton* b : {cxButton1, cxButton2}) {
        // No button is auto-default, so Enter neither opens the save dialog nor closes the viewer.
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        bl->addWidget(b);
    }
    root->addWidget(bottom);
    Guard::connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    Guard::connect(cxButton2, &QPushButton::clicked, this, [this] { close(); });
    resize(480, 360);
}

TSys_ViewPicture_Frm::~TSys_ViewPicture_Frm()
{
    if (Sys_ViewPicture_Frm == this)
        Sys_ViewPicture_Frm = nullptr;
}

void TSys_ViewPicture_Frm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first show only; a viewer that is hidden and shown again keeps its
    // picture.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TSys_ViewPicture_Frm::FormShow()
{
    // Setting the flag here too means that an opener calling FormShow directly before showing
    // stops showEvent from loading the file a second time.
    m_shown = true;
    m_picture = PictureFile.isEmpty() ? Picture() : Picture::fromFile(PictureFile);
    if (m_picture.isNull()) {
        Image1->clear();
        dxLayoutControl1Item1->setText(kLoadFailed);
        m_saveName.clear();
        // Nothing is shown, so there is nothing to save.
        cxButton1->setEnabled(false);
        return;
    }
    // One full-size copy: the decoded image moves into the pixmap shown.
    const QSize natural = m_picture.image.size();
    Image1->setPixmap(QPixmap::fromImage(std::move(m_picture.image)));
    // The moved-from image is set to a defined empty state; m_picture keeps its kind and bytes for
    // the save.
    m_picture.image = QImage();
    dxLayoutControl1Item1->setText(PictureCaption);
    m_saveName = SaveAsName;
    cxButton1->setEnabled(true);
    // The window fits the picture, within the screen.
    const QSize extra(24, dxLayoutControl1Item1->sizeHint().height() + cxButton1->sizeHint().height() + 40);
    QSize want = natural + extra;
    // Wide enough for the caption on one line.
    want.setWidth(qMax(want.width(),
                       dxLayoutControl1Item1->fontMetrics().horizontalAdvance(PictureCaption) + 40));
    if (const QScreen* s = screen()) {
        // Example: an 800×600 picture with a 20-pixel caption and a 30-pixel button wants 824×690.
        // On a 1920×1040 available area the cap is 1728×936, so 824×690 stands. A 4000×3000
        // picture is cut to 1728×936 and scrolls.
        const QSize avail = s->availableGeometry().size() * 9 / 10;
        want = want.boundedTo(avail);
    }
    // The 360×240 floor is applied last, so a tiny picture still gets that size even on a smaller
    // screen.
    resize(want.expandedTo(QSize(360, 240)));
}

void TSys_ViewPicture_Frm::cxButton1Click()
{
    if (m_picture.isNull())
        return;
    const bool jpeg = m_picture.kind == Picture::Kind::Jpeg;
    const QString filter = jpeg ? QStringLiteral("JPEG Image File (*.jpg *.jpeg)") : QStringLiteral("Bitmaps (*.bmp)");
    QString name = Prompter::instance().saveFileName(QStringLiteral("图片另存为"), m_saveName, filter);
    if (name.isEmpty())
        return;
    // A name without a suffix gets the one that matches the picture's kind (scan → scan.jpg for a
    // JPEG); a name with any suffix is kept as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    // The copy holds the file's own bytes.
    QSaveFile out(name);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file untouched. The checks short-circuit, so a failed open skips both write and commit.
    if (!out.open(QIODevice::WriteOnly) || out.write(m_picture.bytes) != m_picture.bytes.size() || !out.commit()) {
        ActionList::showError(QStringLiteral("图片保存失败：") + out.errorString());
        return;
    }
    MasterdataUi::info(QStringLiteral("图片已保存成功！"));
}
