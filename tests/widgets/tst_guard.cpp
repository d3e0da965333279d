#include "AppError.h"
#include "Guard.h"
#include "ScriptedPrompter.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

// Handlers connected through the guard show an escaped error and the program
// goes on; the arguments a handler takes are those it asks for.
class TestGuard : public QObject {
    Q_OBJECT

public:
    void throwing() { throw AppError(QStringLiteral("成员出错")); }

private slots:
    void errorsAreShown()
    {
        ScriptedPrompter prompter;
        QPushButton button;
        int ran = 0;
        Guard::connect(&button, &QPushButton::clicked, &button, [&] {
            ++ran;
            throw DbError(QStringLiteral("数据库操作失败：locked"));
        });
        Guard::connect(&button, &QPushButton::clicked, &button, [&](bool checked) {
            QVERIFY(!checked);
            throw std::runtime_error("boom");
        });
        Guard::connect(&button, &QPushButton::clicked, this, &TestGuard::throwing);
        button.click();
        button.click();
        QCOMPARE(ran, 2);
        QCOMPARE(prompter.texts(), (QStringList{QStringLiteral("数据库操作失败：locked"), QStringLiteral("程序出错：boom"),
                                                QStringLiteral("成员出错"), QStringLiteral("数据库操作失败：locked"),
                                                QStringLiteral("程序出错：boom"), QStringLiteral("成员出错")}));
        QCOMPARE(prompter.shown.first().icon, QMessageBox::Critical);
    }

    void runReportsFailure()
    {
        ScriptedPrompter prompter;
        QVERIFY(Guard::run([] {}));
        QVERIFY(!Guard::run([] { throw 42; }));
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("程序出错。")});
    }
};

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
