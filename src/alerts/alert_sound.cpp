/*
 * Keeps a copy of the built-in alert sound on disk and hands back its path, rewriting it only when
 * the size or bytes differ.
 */
#include "alerts/alert_sound.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "alerts/notify_wav.h"
#include "platform/atomic_write.h"
#include "store/data_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A file that cannot be read counts as different.
bool holds_notify_wav(const fs::path& file) {
  std::error_code error;
  // The size is compared first, so a file of another length is rejected without being read.
  if (!fs::is_regular_file(file, error) || fs::file_size(file, error) != kNotifyWavSize || error) return false;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return in.good() && content.str() == notify_wav();
}

}  // namespace

Result<fs::path> ensure_notify_wav() {
  auto dir = data_dir_from_env();
  if (!dir) return dir.failure();
  const fs::path file = *dir / "notify.wav";
  if (holds_notify_wav(file)) return file;
  std::error_code error;
  fs::create_directories(*dir, error);
  if (error) return Failure{"som: " + dir->string() + ": " + error.message()};
  // A value here is the failure text, so falling through means the file was written.
  if (auto failed = atomic_write_file(file.string(), notify_wav())) return Failure{"som: " + file.string() + ": " + *failed};
  return file;
}

}  // namespace korvane
