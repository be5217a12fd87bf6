// Verifying a signed update package (its signature and the trusted comment binding it to a
// version and this machine) and unpacking it, against `minisign -V` followed by
// `tar -xzf` of the same file, measured side by side. The package holds about 100 MB of
// incompressible data (KORVANE_BENCH_PACKAGE_MB changes the size). Goal: at most 1.5 times.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/archive_extract.h"
#include "platform/child_process.h"
#include "updater/package_signature.h"
#include "updater/release_binding.h"
#include "bench_figure.h"

namespace fs = std::filesystem;

namespace {

// An odd count gives the sorted times a true middle: with 5 runs, index 5 / 2 = 2 is the third
// smallest.
constexpr int kRuns = 5;

// Turns an unsuccessful exit into an exception that carries the tool's error output, so neither
// the setup nor a timed run can go on after a failed command.
void run_checked(const std::string& program, const std::vector<std::string>& args) {
  auto run = korvane::run_captured({.program = program, .args = args});
  if (!run.status.success()) throw std::runtime_error(program + " failed: " + run.err);
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Calls `prepare` before each run but outside the timed span, then returns the median, which one
// unusually slow or fast run can't move far.
double median_ms(const std::function<void()>& prepare, const std::function<void()>& action) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    action();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// An installation folder of `megabytes` of pseudo-random bytes in a few files.
void make_installation(const fs::path& dir, std::size_t megabytes) {
  fs::create_directories(dir);
  // The fixed seed yields the same bytes on each execution, so results can be compared between
  // executions.
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  // Splits the data in about four: 100 gives four files of 25, while 10 gives five files of 2. The
  // floor of 1 matters below 4, where the division yields 0 and the outer loop would never
  // advance.
  const std::size_t per_file = std::max<std::size_t>(1, megabytes / 4);
  for (std::size_t file = 0, written = 0; written < megabytes; ++file) {
    std::ofstream out(dir / ("part-" + std::to_string(file)), std::ios::binary);
    for (std::size_t mb = 0; mb < per_file && written < megabytes; ++mb, ++written) {
      for (auto& word : block) word = random();
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    }
  }
  std::ofstream(dir / "korvane-install.json") << "{}";
}

}  // namespace

int main() {
  const char* size_text = std::getenv("KORVANE_BENCH_PACKAGE_MB");
  // Text that isn't a number parses as 0, which leaves only the small JSON file to pack; the
  // default of 100 applies just when the variable is unset.
  const std::size_t megabytes = size_text ? std::strtoul(size_text, nullptr, 10) : 100;
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/korvane-bench-XXXXXX";
  const fs::path root = mkdtemp(pattern);

  make_installation(root / "source", megabytes);
  const fs::path package = root / "package.tar.gz";
  // Packing "." from inside the source folder stores relative names, so both sides unpack straight
  // into `out`.
  run_checked("tar", {"-czf", package.string(), "-C", (root / "source").string(), "."});
  // -W creates the key without a password, which keeps the signing step below from stopping at a
  // prompt.
  run_checked("minisign", {"-G", "-W", "-p", (root / "key.pub").string(), "-s", (root / "key.sec").string()});
  const std::string version = "2.1.0";
  // The trusted comment is covered by the signature, and the timed code compares it with the same
  // computed value. minisign puts its result beside the package with `.minisig` appended, where
  // the next step reads it.
  run_checked("minisign", {"-S", "-s", (root / "key.sec").string(), "-m", package.string(), "-t",
                           korvane::release_trusted_comment(version)});
  const std::string signature = read_text(package.string() + ".minisig");
  const std::string pub = read_text(root / "key.pub");
  // A minisign public key file has a comment line and then the key: 42 bytes, which are 56 base64
  // characters. Taking exactly 56 leaves the final line feed out.
  auto key = korvane::parse_signing_key(pub.substr(pub.find('\n') + 1, 56));
  if (!key) throw std::runtime_error(key.error());

  const fs::path out = root / "out";
  // Both sides unpack into the same path, so it is emptied before each run; otherwise later runs
  // would be overwriting existing files instead of creating them.
  const auto fresh_folder = [&] {
    fs::remove_all(out);
    fs::create_directories(out);
  };
  const double ours = median_ms(fresh_folder, [&] {
    // The order is part of what is measured: the signature, then the binding, and only then is
    // anything unpacked.
    auto trusted_comment = korvane::verify_package_signature(package, signature, *key);
    if (!trusted_comment) throw std::runtime_error(trusted_comment.error());
    if (*trusted_comment != korvane::release_trusted_comment(version)) throw std::runtime_error("package bound elsewhere");
    if (auto extracted = korvane::extract_tar_gz(package, out); !extracted) throw std::runtime_error(extracted.error());
  });
  // Starting the two processes counts towards this side's time, as it would for someone running
  // the commands by hand.
  const double theirs = median_ms(fresh_folder, [&] {
    run_checked("minisign", {"-V", "-q", "-p", (root / "key.pub").string(), "-m", package.string()});
    run_checked("tar", {"-xzf", package.string(), "-C", out.string()});
  });
  std::printf("%-34s korvane %8.1f ms   minisign+tar %8.1f ms   ratio %.2f (goal <= 1.5)\n",
              ("verify+extract " + std::to_string(fs::file_size(package) >> 20) + " MB").c_str(), ours, theirs, ours / theirs);
  bench::print_figure("update_package.verify_and_extract", ours / theirs, "x", "<=", 1.5);
  fs::remove_all(root);
}
