/*
 * Makes a throwaway CA and a server certificate signed by it through three openssl runs in one
 * folder. The order matters: the CA comes first, then the server's key and signing request, and
 * the last run needs the files of both. A run that fails throws, so later steps don't start on
 * missing files.
 */
#include "support/test_certificates.h"

#include <fstream>
#include <stdexcept>

#include "platform/child_process.h"

namespace korvane::testing {
namespace {

void openssl(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  ChildSpec spec{"openssl", args};
  spec.cwd = dir.string();
  const CapturedRun run = run_captured(spec, std::chrono::seconds(60));
  if (!run.status.success()) throw std::runtime_error("openssl " + args.front() + ": " + run.err);
}

}  // namespace

TestCertificates make_test_certificates(const std::filesystem::path& dir) {
  // The stream is a temporary, so the file is flushed and closed before openssl reads it.
  std::ofstream(dir / "server.ext") << "basicConstraints=CA:FALSE\n"
                                       "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                       "extendedKeyUsage=serverAuth\n";
  openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca-key.pem",
           "-out", "ca.pem", "-days", "2", "-subj", "/CN=Korvane test CA"},
          dir);
  openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server-key.pem",
           "-out", "server.csr", "-subj", "/CN=127.0.0.1"},
          dir);
  openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem", "-CAcreateserial", "-out",
           "server.pem", "-days", "2", "-extfile", "server.ext"},
          dir);
  return {dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
}

}  // namespace korvane::testing
