// korvane-test-certs DIR: writes a fresh test CA (ca.pem) and a server certificate for
// 127.0.0.1 (server.pem, server-key.pem) into DIR, for test servers started outside C++ tests.

#include <cstdio>
#include <exception>

#include "support/test_certificates.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: korvane-test-certs PASTA\n");
    return 2;
  }
  try {
    korvane::testing::make_test_certificates(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvane-test-certs: %s\n", error.what());
    return 1;
  }
  return 0;
}
