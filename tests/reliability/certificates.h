// Certificates and keys from throwaway CAs of a test's own, made with the openssl command
// in a folder that lives as long as the object.
#pragma once

#include <string>

namespace reliability {

// Runs a shell command quietly; throws when it fails.
void sh(const std::string& command);

class Certificates {
  public:
    explicit Certificates(const std::string& dir); // made anew, empty
    ~Certificates();                               // removed with what it holds

    Certificates(const Certificates&) = delete;
    Certificates& operator=(const Certificates&) = delete;

    std::string file(const std::string& name) const { return FDir + "/" + name; }
    const std::string& dir() const { return FDir; }

    // name.pem and name.key.
    void makeCa(const std::string& name) const;
    // A server certificate from the CA naming the subject alternative names ("IP:...,DNS:...").
    void makeCertificate(const std::string& name, const std::string& ca,
                         const std::string& names) const;
    // An RSA key pair: name.key (private) and name.pub (the public key, PEM).
    void makeRsaKey(const std::string& name) const;

  private:
    std::string FDir;
};

} // namespace reliability
