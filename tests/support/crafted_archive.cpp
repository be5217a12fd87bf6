/*
 * Streams a list of entries through libarchive into a gzip-compressed pax tar, a header and then
 * the data for each, so modes and order come from the list and not from a disk. The smart pointers
 * free the writer and the current entry when a failed assertion returns early.
 */
#include "support/crafted_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

namespace korvane::testing {

void write_crafted_tar_gz(const std::filesystem::path& archive, const std::vector<CraftedEntry>& entries) {
  std::unique_ptr<struct archive, int (*)(struct archive*)> writer(archive_write_new(), archive_write_free);
  // Filter and format have to be chosen before the file is opened.
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  ASSERT_EQ(archive_write_open_filename(writer.get(), archive.c_str()), ARCHIVE_OK) << archive_error_string(writer.get());
  for (const auto& crafted : entries) {
    std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), crafted.path.c_str());
    archive_entry_set_filetype(entry.get(), crafted.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), crafted.mode);
    // The size goes into the header ahead of the data, so it has to match the bytes written below.
    archive_entry_set_size(entry.get(), crafted.folder ? 0 : static_cast<la_int64_t>(crafted.content.size()));
    // A fixed time keeps the entries the same from run to run.
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    ASSERT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << archive_error_string(writer.get());
    if (!crafted.folder && !crafted.content.empty()) {
      ASSERT_EQ(archive_write_data(writer.get(), crafted.content.data(), crafted.content.size()),
                static_cast<la_ssize_t>(crafted.content.size()));
    }
  }
  // Closing flushes the end of the archive, so a failure here is checked as well.
  ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK) << archive_error_string(writer.get());
}

}  // namespace korvane::testing
