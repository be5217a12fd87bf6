#pragma once
// A certificate authority and a server certificate for 127.0.0.1 and localhost, made fresh for
// one run with the openssl tool, so test HTTPS servers are trusted only by the clients that are
// handed this CA file.

#include <filesystem>

namespace korvane::testing {

struct TestCertificates {
  std::filesystem::path ca;          // the CA certificate (PEM), for clients
  std::filesystem::path server;      // the server certificate (PEM)
  std::filesystem::path server_key;  // its private key (PEM)
};

// Writes ca.pem, server.pem and server-key.pem into `dir` (which must exist). Throws
// std::runtime_error with openssl's output when it fails.
TestCertificates make_test_certificates(const std::filesystem::path& dir);

}  // namespace korvane::testing
