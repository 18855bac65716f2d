#include "private_server.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "db/mysql.h"
#include "tests/support/test_server.h"

namespace reliability {

namespace {

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command + "\n" + output);
    return output;
}

std::string testdbScript() {
    return std::string(NAVLOOK_SOURCE_ROOT) + "/tests/server/testdb";
}

} // namespace

PrivateServer::PrivateServer(const std::string& name, const std::string& serverOptions)
    : dir_(std::string(NAVLOOK_PRIVATE_SERVERS) + "/" + name), socket_(dir_ + "/mysqld.sock"),
      serverOptions_(serverOptions) {
    start();
}

PrivateServer::~PrivateServer() {
    try {
        stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void PrivateServer::start() {
    run("NAVLOOK_TESTDB_SERVER_OPTIONS='" + serverOptions_ + "' " + testdbScript() + " start '" + dir_ + "' '" + NAVLOOK_SOURCE_ROOT +
        "/tests/server/fixture.sql'");
    running_ = true;
}

void PrivateServer::stop() {
    run(testdbScript() + " stop '" + dir_ + "'");
    running_ = false;
}

void PrivateServer::kill() {
    std::ifstream pidFile(dir_ + "/mysqld.pid");
    pid_t pid = 0;
    if (!(pidFile >> pid) || pid <= 0) throw std::runtime_error("no server pid in " + dir_);
    ::kill(pid, SIGKILL);
    // Gone only once the kernel has closed its sockets; wait for that before going on.
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) usleep(10000);
    running_ = false;
}

std::string PrivateServer::sql(const std::string& statements) const {
    return testsupport::rootSql(socket_, statements);
}

void pointClientAt(const std::string& socket) {
    mysql::FreeClientLibrary();
    setenv("MYSQL_UNIX_PORT", socket.c_str(), 1);
    mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
}

RefusingEndpoint::RefusingEndpoint()
    : socket_(std::string(NAVLOOK_PRIVATE_SERVERS) + "/refusing-" + std::to_string(getpid()) +
              ".sock") {
    mkdir(NAVLOOK_PRIVATE_SERVERS, 0755);
    unlink(socket_.c_str());
    unixFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un unixAddress{};
    unixAddress.sun_family = AF_UNIX;
    if (socket_.size() >= sizeof unixAddress.sun_path)
        throw std::runtime_error("socket path too long: " + socket_);
    std::memcpy(unixAddress.sun_path, socket_.c_str(), socket_.size() + 1);
    if (unixFd_ < 0 || bind(unixFd_, reinterpret_cast<sockaddr*>(&unixAddress), sizeof unixAddress) != 0)
        throw std::runtime_error("cannot bind " + socket_);

    tcpFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in tcpAddress{};
    tcpAddress.sin_family = AF_INET;
    tcpAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof tcpAddress;
    if (tcpFd_ < 0 || bind(tcpFd_, reinterpret_cast<sockaddr*>(&tcpAddress), sizeof tcpAddress) != 0 ||
        getsockname(tcpFd_, reinterpret_cast<sockaddr*>(&tcpAddress), &length) != 0)
        throw std::runtime_error("cannot bind a loopback port");
    port_ = ntohs(tcpAddress.sin_port);
}

RefusingEndpoint::~RefusingEndpoint() {
    if (unixFd_ >= 0) close(unixFd_);
    if (tcpFd_ >= 0) close(tcpFd_);
    unlink(socket_.c_str());
}

} // namespace reliability
