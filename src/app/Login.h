#pragma once
#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

// The login dialog: user name, password and account book. Confirming it
// switches the session to the chosen book (settings, current book, both
// connections) and then checks the user against that book's Sys_user table.
// Created once at start-up and shown modally for every login.
class TLoginFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginFrm(QWidget* parent = nullptr);
    ~TLoginFrm() override;

    // Show: both lists rebuilt, the last user and book preselected.
    void FormShow();
    // Refills the book list and preselects the book of the settings file.
    void LoadAccountBookList();
    // "确定": switch to the chosen book, then check name and password.
    void cxButton_LoginClick();
    // "新建账本": the account-book creation screen.
    void cxButton1Click();

    QComboBox* cxComboBox_Username = nullptr;
    QLineEdit* cxTextEdit_Password = nullptr;
    QComboBox* cxComboBox_AccountBook = nullptr;
    QPushButton* cxButton_Login = nullptr;
    QPushButton* cxButton2 = nullptr;  // 取消
    QPushButton* cxButton1 = nullptr;  // 新建账本

    // The book that a confirmation would choose now (index into the list), -1 when none.
    int currentBookRow() const { return m_bookRow; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Book {
        int id = 0;
        QString name;
        QString filePath;
        int type = 0;
    };
    void loadBooks();
    void loadUsers();
    void plainMessage(const QString& text);
    QList<Book> m_books;
    bool m_booksLoaded = false;
    int m_bookRow = -1;
};

extern TLoginFrm* LoginFrm;
