#include "certificates.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace reliability {

void sh(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

Certificates::Certificates(const std::string& dir) : FDir(dir) {
    sh("rm -rf '" + FDir + "' && mkdir -p '" + FDir + "'");
}

Certificates::~Certificates() {
    [[maybe_unused]] const int status = std::system(("rm -rf '" + FDir + "'").c_str());
}

void Certificates::makeCa(const std::string& name) const {
    sh("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" +
       name + " -keyout " + file(name + ".key") + " -out " + file(name + ".pem"));
}

void Certificates::makeCertificate(const std::string& name, const std::string& ca,
                                   const std::string& names) const {
    std::ofstream(file(name + ".ext"))
        << "basicConstraints=CA:FALSE\nsubjectAltName=" << names << "\n";
    sh("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=navlook-test"
       " -keyout " +
       file(name + ".key") + " -out " + file(name + ".csr"));
    sh("openssl x509 -req -days 2 -set_serial 1 -in " + file(name + ".csr") + " -CA " +
       file(ca + ".pem") + " -CAkey " + file(ca + ".key") + " -extfile " + file(name + ".ext") +
       " -out " + file(name + ".pem"));
}

void Certificates::makeRsaKey(const std::string& name) const {
    sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + file(name + ".key"));
    sh("openssl pkey -in " + file(name + ".key") + " -pubout -out " + file(name + ".pub"));
}

} // namespace reliability
