#pragma once
#include "PictureStore.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

// The picture viewer ("图片查看窗口"): one picture file at its natural size
// under a caption line, and a copy of the file saved under a chosen name.
// No data and no actions.
class TSys_ViewPicture_Frm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString PictureFile MEMBER PictureFile)
    Q_PROPERTY(QString PictureCaption MEMBER PictureCaption)
    Q_PROPERTY(QString SaveAsName MEMBER SaveAsName)
public:
    explicit TSys_ViewPicture_Frm(QWidget* parent = nullptr);
    ~TSys_ViewPicture_Frm() override;

    // Public fields, set by the opener before the viewer is shown.
    QString PictureFile;
    QString PictureCaption;
    QString SaveAsName;

    QLabel* Image1 = nullptr;
    QLabel* dxLayoutControl1Item1 = nullptr;  // the caption line above the picture
    QPushButton* cxButton1 = nullptr;         // 图片另存为..
    QPushButton* cxButton2 = nullptr;         // 返回

    const Picture& picture() const { return m_picture; }
    // The name that the save dialog proposes.
    QString saveDialogName() const { return m_saveName; }

    void FormShow();
    // Saves a copy of the shown picture's file.
    void cxButton1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QScrollArea* m_scroll = nullptr;
    Picture m_picture;
    QString m_saveName;
    bool m_shown = false;
};

extern TSys_ViewPicture_Frm* Sys_ViewPicture_Frm;
