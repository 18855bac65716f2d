#include "private_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>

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

// Standard error is merged into the output so that the exception can show it. Reading ends only
// once every holder of the pipe's write end has closed it, so a background process that inherits
// it keeps this call waiting.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command + "\n" + output);
    return output;
}

std::string testdbScript() {
    return std::string(NAVLOOK_SOURCE_ROOT) + "/tests/server/testdb";
}

} // namespace

std::string privateServersFolder() {
    const char* folder = std::getenv("NAVLOOK_PRIVATE_SERVERS");
    if (folder == nullptr || *folder == '\0') {
        std::cerr << "NAVLOOK_PRIVATE_SERVERS is not set: run the suite through ctest\n";
        std::abort();
    }
    mkdir(folder, 0755);
    return folder;
}

PrivateServer::PrivateServer(const std::string& name, const std::string& options)
    : FDir(privateServersFolder() + "/" + name), FSocket(FDir + "/mysqld.sock"), FOptions(options) {
    start();
}

PrivateServer::~PrivateServer() {
    try {
        // Runs whatever FRunning says; an exception leaving a destructor would end the program.
        stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void PrivateServer::start() {
    // FOptions stays unquoted so that the shell splits it into separate arguments, while the
    // quoted paths may contain blanks but no single quote.
    run(testdbScript() + " start '" + FDir + "' " + FOptions + " '" + NAVLOOK_SOURCE_ROOT +
        "/tests/server/fixture.sql'");
    FRunning = true;
}

void PrivateServer::restart(const std::string& options) {
    stop();
    FOptions = options;
    start();
}

int PrivateServer::port() const {
    std::ifstream portFile(FDir + "/port");
    int port = 0;
    if (!(portFile >> port)) throw std::runtime_error("no server port in " + FDir);
    return port;
}

void PrivateServer::stop() {
    run(testdbScript() + " stop '" + FDir + "'");
    FRunning = false;
}

void PrivateServer::kill() {
    std::ifstream pidFile(FDir + "/mysqld.pid");
    pid_t pid = 0;
    // A pid of 0 or below would make ::kill signal a whole process group or more. The wait below
    // probes with signal 0 for at most 500 times 10 ms, about 5 seconds.
    if (!(pidFile >> pid) || pid <= 0) throw std::runtime_error("no server pid in " + FDir);
    ::kill(pid, SIGKILL);
    // Gone only once the kernel has closed its sockets; wait for that before going on.
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        usleep(10000);
    FRunning = false;
}

std::string PrivateServer::sql(const std::string& statements) const {
    return testsupport::rootSql(FSocket, statements);
}

void pointClientAt(const std::string& socket) {
    mysql::FreeClientLibrary();
    setenv("MYSQL_UNIX_PORT", socket.c_str(), 1);
    mysql::LoadClientLibrary(testsupport::defaultClientLibrary());
}

RefusingEndpoint::RefusingEndpoint()
    : FSocket(privateServersFolder() + "/refusing-" + std::to_string(getpid()) + ".sock") {
    unlink(FSocket.c_str());
    FUnixFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un unixAddress{};
    unixAddress.sun_family = AF_UNIX;
    if (FSocket.size() >= sizeof unixAddress.sun_path)
        throw std::runtime_error("socket path too long: " + FSocket);
    std::memcpy(unixAddress.sun_path, FSocket.c_str(), FSocket.size() + 1);
    if (FUnixFd < 0 ||
        bind(FUnixFd, reinterpret_cast<sockaddr*>(&unixAddress), sizeof unixAddress) != 0)
        throw std::runtime_error("cannot bind " + FSocket);

    FTcpFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in tcpAddress{};
    tcpAddress.sin_family = AF_INET;
    tcpAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof tcpAddress;
    if (FTcpFd < 0 ||
        bind(FTcpFd, reinterpret_cast<sockaddr*>(&tcpAddress), sizeof tcpAddress) != 0 ||
        getsockname(FTcpFd, reinterpret_cast<sockaddr*>(&tcpAddress), &length) != 0)
        throw std::runtime_error("cannot bind a loopback port");
    FPort = ntohs(tcpAddress.sin_port);
}

RefusingEndpoint::~RefusingEndpoint() {
    if (FUnixFd >= 0) close(FUnixFd);
    if (FTcpFd >= 0) close(FTcpFd);
    unlink(FSocket.c_str());
}

} // namespace reliability
