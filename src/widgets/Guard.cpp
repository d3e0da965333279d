/*
 * Reports errors that leave guarded handlers and runs callables under the guard. run() reopens
 * lost connections, calls fn, and turns any exception into a shown message and a false result.
 */
#include "Guard.h"

#include "AppError.h"
#include "Database.h"
#include "Prompter.h"

#include <QGuiApplication>

void Guard::report(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QStringLiteral("程序出错：%1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        text = QStringLiteral("程序出错。");
    }
    // Showing the message may throw as well; the text then goes to the warning log, so report()
    // itself lets nothing escape.
    try {
        Prompter::instance().message(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                                     QMessageBox::Ok);
    } catch (...) {
        qWarning("%s", qUtf8Printable(text));
    }
}

void Guard::beforeHandler()
{
    Database::reopenLostConnections();
}

bool Guard::run(const std::function<void()>& fn)
{
    try {
        beforeHandler();
        fn();
        return true;
    } catch (...) {
        report(std::current_exception());
        return false;
    }
}
