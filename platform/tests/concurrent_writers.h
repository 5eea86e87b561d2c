#pragma once

#include "platform/profile/private_profile.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts `writers` processes together, each writing its own `keyCount` keys "P<p>_<i>" of
// section Keys into `file`; `prepare(p)` runs in child p before it writes (another temporary
// folder, another user) and fails the child when it returns false. Every child must succeed
// and every key must be there afterwards.
inline void WriteConcurrently(const QString &file, int writers, int keyCount,
                              const std::function<bool(int)> &prepare = {})
{
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < writers; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            if (prepare && !prepare(p)) ::_exit(2);
            char c;
            (void)::read(go[0], &c, 1); // all start once the parent closes the pipe
            int failures = 0;
            for (int i = 0; i < keyCount; ++i)
                failures += ProfileWriteString(file, QStringLiteral("Keys"), QStringLiteral("P%1_%2").arg(p).arg(i),
                                               QString::number(i)) != 0;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(ProfileReadSection(file, "Keys").size(), writers * keyCount);
    for (int p = 0; p < writers; ++p)
        for (int i = 0; i < keyCount; ++i)
            EXPECT_EQ(ProfileReadString(file, "Keys", QStringLiteral("P%1_%2").arg(p).arg(i), ""), QString::number(i));
}
