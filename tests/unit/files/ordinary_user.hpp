// Tests of rights: root may read and write anything, so what an ordinary
// user meets is tried in a child process that is one (nobody).
#pragma once
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Makes this process the user given, in the groups given; whether it could.
inline bool become_user(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {})
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

// The child's exit status when it could not become an ordinary user.
constexpr int kNoOrdinaryUser = 100;

// Runs body in a child, as nobody when the tests run as root, and returns
// the child's exit status (body's result), or -1 when it could not run.
inline int run_as_ordinary_user(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const uid_t nobody = 65534;
        if (::geteuid() == 0 && !become_user(nobody, nobody)) ::_exit(kNoOrdinaryUser);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
