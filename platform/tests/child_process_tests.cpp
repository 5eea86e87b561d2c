#include "platform/testkit/child_process.h"
#include "platform/testkit/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace {
constexpr const char *kRoleVariable = "OSTREL_CHILD_PROCESS_ROLE";

bool Alive(qint64 Pid)
{
    // A zombie that nobody reaps yet counts as ended.
    QFile status(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = status.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

// The test process that dies: started again as a child by the test below, it starts a long
// sleep ended with it, says the sleep's id and leaves without any clean-up, as a crash does.
TEST(ChildProcess, DyingTest)
{
    if (qEnvironmentVariable(kRoleVariable) != QLatin1String("dying")) GTEST_SKIP() << "run by EndsWithItsTest";
    auto *sleeper = new QProcess; // never destroyed: the process dies with it running
    EndWithTest(*sleeper);
    sleeper->start(QStringLiteral("sleep"), {QStringLiteral("120")});
    if (!sleeper->waitForStarted()) _exit(3);
    std::printf("child %lld\n", static_cast<long long>(sleeper->processId()));
    std::fflush(stdout);
    _exit(0);
}

TEST(ChildProcess, EndsWithItsTest)
{
    QProcess dying;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kRoleVariable), QStringLiteral("dying"));
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    dying.setProcessEnvironment(environment);
    EndWithTest(dying);
    dying.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChildProcess.DyingTest")});
    ASSERT_TRUE(dying.waitForFinished(60000));
    ASSERT_EQ(dying.exitCode(), 0);
    const QByteArray output = dying.readAllStandardOutput();
    const qsizetype at = output.indexOf("child ");
    ASSERT_GE(at, 0) << output.toStdString();
    const qint64 pid = output.mid(at + 6).split('\n').first().toLongLong();
    ASSERT_GT(pid, 0);
    const bool ended = WaitUntil([pid] { return !Alive(pid); }, 30000);
    if (!ended) ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(ended) << "the child of the dead test still runs";
}
} // namespace
