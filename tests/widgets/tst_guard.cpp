#include "AppError.h"
#include "Guard.h"
#include "ScriptedPrompter.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

// A part of a screen that says when it goes.
class Part : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    ~Part() override { emit going(); }

signals:
    void going();
};

// A screen that handles its part's signal; the part goes with the screen.
class PartScreen : public QWidget {
    Q_OBJECT

public:
    explicit PartScreen(QStringList* log)
    {
        auto* part = new Part(this);
        Guard::connect(part, &Part::going, this, [this, log] { *log << m_where; });
        Guard::connect(part, &Part::going, this, &PartScreen::handled);
        m_log = log;
    }
    ~PartScreen() override
    {
        m_where = QStringLiteral("destructor");
        emit findChild<Part*>()->going();
    }
    void handled() { *m_log << QStringLiteral("member"); }

private:
    QStringList* m_log = nullptr;
    QString m_where = QStringLiteral("open");
};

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

    // Handlers run until the screen's destructor ends and not after: while
    // the screen's parts are destroyed they still send signals (a popup that
    // closes moves the focus and ends an edit), and the screen's members are
    // gone by then.
    void handlersEndWithTheScreen()
    {
        QStringList log;
        auto* screen = new PartScreen(&log);
        delete screen;
        QCOMPARE(log, (QStringList{"destructor", "member"}));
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
