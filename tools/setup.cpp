// Prepares the program folder for the first run:
//   kelvora_setup [--folder DIR] [--password-stdin]
//   kelvora_setup --init-server [--folder DIR] [--password-stdin]
//   kelvora_setup --server-config SERVER DATABASE USER [--folder DIR]
//                                       (writes [SQL_SERVER] of config.ini; the password on stdin)
//   kelvora_setup --scramble            (reads a value on stdin, prints its stored form)
#include "AppError.h"
#include "Encode.h"
#include "FirstRunSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// With echo false and a terminal on stdin, echo is off only while the line is read, then restored,
// and a newline goes to standard error since the user's Enter was not shown; piped input is read
// plainly.
std::string readLine(bool echo)
{
    termios old{};
    const bool tty = isatty(STDIN_FILENO);
    if (tty && !echo) {
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty && !echo) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    // Drops a trailing carriage return, so a line ending in CRLF gives the same value as one
    // ending in LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// With --password-stdin one line is taken as it is, even empty; otherwise a terminal is required
// and both entries are asked again until they match and are not empty.
QString askPassword(bool fromStdin)
{
    if (fromStdin)
        return QString::fromStdString(readLine(true));
    if (!isatty(STDIN_FILENO))
        throw AppError(QStringLiteral("需要为总控账户设置密码：请在终端中运行，或使用 --password-stdin。"));
    for (;;) {
        std::cerr << QStringLiteral("请为总控账户设置密码: ").toStdString() << std::flush;
        const std::string a = readLine(false);
        std::cerr << QStringLiteral("请再次输入密码: ").toStdString() << std::flush;
        const std::string b = readLine(false);
        if (a.empty())
            std::cerr << QStringLiteral("密码不能为空。").toStdString() << "\n";
        else if (a != b)
            std::cerr << QStringLiteral("两次输入的密码不一致。").toStdString() << "\n";
        else
            return QString::fromStdString(a);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Without --folder, the directory holding the executable is prepared.
    QString folder = QCoreApplication::applicationDirPath();
    bool fromStdin = false, initServer = false, scramble = false, serverConfig = false;
    QStringList serverValues;
    for (int i = 0; i < args.size(); ++i) {
        // With fewer than three arguments left, --server-config matches no branch and ends in the
        // usage message.
        if (args[i] == QLatin1String("--server-config") && i + 3 < args.size()) {
            serverConfig = true;
            serverValues = args.mid(i + 1, 3);
            i += 3;
        } else if (args[i] == QLatin1String("--folder") && i + 1 < args.size())
            folder = args[++i];
        else if (args[i] == QLatin1String("--password-stdin"))
            fromStdin = true;
        else if (args[i] == QLatin1String("--init-server"))
            initServer = true;
        else if (args[i] == QLatin1String("--scramble"))
            scramble = true;
        else {
            std::cerr << "usage: kelvora_setup [--folder DIR] [--password-stdin] [--init-server | --scramble]\n"
                         "       kelvora_setup --server-config SERVER DATABASE USER [--folder DIR]"
                         "   (password on standard input)\n";
            return 2;
        }
    }
    try {
        // Checked first, so any other mode given with it is ignored; an empty result from
        // ScrambleIniValue means the value has no stored form.
        if (scramble) {
            const QByteArray out = ScrambleIniValue(QByteArray::fromStdString(readLine(true)));
            if (out.isEmpty())
                throw AppError(QStringLiteral("该值无法以加密形式保存。"));
            std::cout << out.toStdString() << "\n";
            return 0;
        }
        if (serverConfig) {
            // The password never appears on the command line or the screen.
            if (isatty(STDIN_FILENO))
                std::cerr << QStringLiteral("请输入数据库用户“%1”的密码: ").arg(serverValues[2]).toStdString()
                          << std::flush;
            // Read with echo off on a terminal; piped input is read as one plain line.
            const QByteArray password = QByteArray::fromStdString(readLine(false));
            FirstRunSetup::writeServerSettings(folder, serverValues[0], serverValues[1], serverValues[2], password);
            std::cerr << QStringLiteral("已写入 config.ini 的 [SQL_SERVER] 设置。").toStdString() << "\n";
            return 0;
        }
        // Passed as a callback, so the prompt appears only when FirstRunSetup calls it rather than
        // before setup starts.
        auto ask = [&] { return askPassword(fromStdin); };
        // When several modes are given, --server-config wins over --init-server, which wins over
        // the default step.
        if (initServer) {
            FirstRunSetup::initServerBook(folder, ask);
            std::cerr << QStringLiteral("服务器帐套已创建。").toStdString() << "\n";
            return 0;
        }
        // When the system database and book already exist, neither line is printed and the exit
        // status is still 0.
        const FirstRunSetup::Result r = FirstRunSetup::ensure(folder, ask);
        if (r.createdSystemDatabase)
            std::cerr << QStringLiteral("已创建系统数据库 db/System.db").toStdString() << "\n";
        if (r.createdBook)
            std::cerr << QStringLiteral("已创建帐套 ").toStdString() << r.bookPath.toStdString() << "\n";
        return 0;
    } catch (const AppError& e) {
        std::cerr << e.message().toStdString() << "\n";
        return 1;
    }
}
