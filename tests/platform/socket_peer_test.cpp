// A Unix socket's path held to the socket it named when it was looked at: who listens
// there, and where a connect through the held path goes once the path names another.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/socket_peer.h"
#include "tests/support/program_run.h"

namespace {

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

// A socket listening at path; listened to by uid when it is not -1 (root only), which the
// kernel records for SO_PEERCRED. The system call changes the credentials of its own
// thread alone, and that thread ends with the listen.
int listenAt(const std::string& path, long uid = -1) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    bool listening = false;
    std::thread([&] {
        if (uid >= 0 && syscall(SYS_setresuid, -1, uid, -1) != 0) return;
        listening = listen(fd, 4) == 0;
    }).join();
    return listening ? fd : -1;
}

class SocketPeer : public ::testing::Test {
  protected:
    void SetUp() override { folder = testsupport::makeTempFolder("navlook-socket-peer"); }
    void TearDown() override { testsupport::removeFolder(folder); }
    std::string folder;
};

TEST_F(SocketPeer, TellsWhoListens) {
    const std::string path = folder + "/server.sock";
    const int server = listenAt(path);
    ASSERT_GE(server, 0);
    std::string why;
    const std::optional<platform::PinnedSocketPath> pinned =
        platform::PinnedSocketPath::of(path, why);
    ASSERT_TRUE(pinned) << why;
    const std::optional<platform::SocketPeer> peer = pinned->peer(5, why);
    ASSERT_TRUE(peer) << why;
    EXPECT_EQ(peer->uid, geteuid());
    EXPECT_EQ(peer->pid, getpid());
    close(server);
}

// Whoever may write in the socket's folder puts a socket of theirs in its place after the
// look: a connect through the held path still reaches the socket that was looked at.
TEST_F(SocketPeer, HeldPathReachesTheSocketLookedAtWhenThePathIsSwapped) {
    if (geteuid() != 0) GTEST_SKIP() << "a listener of another user needs root";
    const std::optional<unsigned int> nobody = platform::userIdOf("nobody");
    ASSERT_TRUE(nobody);
    const std::string path = folder + "/server.sock", attackers = folder + "/attacker.sock";
    const int server = listenAt(path);
    const int attacker = listenAt(attackers, *nobody);
    ASSERT_GE(server, 0);
    ASSERT_GE(attacker, 0);
    std::string why;
    const std::optional<platform::PinnedSocketPath> pinned =
        platform::PinnedSocketPath::of(path, why);
    ASSERT_TRUE(pinned) << why;
    ASSERT_EQ(rename(attackers.c_str(), path.c_str()), 0);

    const std::optional<platform::SocketPeer> peer = pinned->peer(5, why);
    ASSERT_TRUE(peer) << why;
    EXPECT_EQ(peer->uid, 0u);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(pinned->path());
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The look and this connect wait at the socket looked at; none at the attacker's.
    for (const int listening : {server, attacker})
        fcntl(listening, F_SETFL, O_NONBLOCK);
    for (int i = 0; i < 2; ++i) {
        const int taken = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        EXPECT_GE(taken, 0) << i;
        if (taken >= 0) close(taken);
    }
    EXPECT_LT(accept4(attacker, nullptr, nullptr, SOCK_CLOEXEC), 0);
    // The path itself now names the attacker's.
    const std::optional<platform::PinnedSocketPath> now = platform::PinnedSocketPath::of(path, why);
    ASSERT_TRUE(now) << why;
    const std::optional<platform::SocketPeer> nowPeer = now->peer(5, why);
    ASSERT_TRUE(nowPeer) << why;
    EXPECT_EQ(nowPeer->uid, *nobody);
    close(client);
    close(server);
    close(attacker);
}

TEST_F(SocketPeer, PathThatNamesNoSocketIsNotHeld) {
    const std::string file = folder + "/plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    for (const auto& [path, why] :
         {std::pair{file, "not a socket"}, std::pair{folder + "/none", "No such file or directory"},
          std::pair{folder, "not a socket"}}) {
        std::string told;
        EXPECT_FALSE(platform::PinnedSocketPath::of(path, told)) << path;
        EXPECT_EQ(told, why) << path;
    }
}

TEST(Accounts, NamesAndIds) {
    EXPECT_EQ(platform::userIdOf("root"), 0u);
    EXPECT_EQ(platform::userNameOf(0), "root");
    EXPECT_EQ(platform::userIdOf("no-such-user-navlook"), std::nullopt);
    EXPECT_EQ(platform::currentUserId(), geteuid());
}

} // namespace
