// A conversation file as the disk holds it (torn and damaged lines included), and the history
// records the interface sends. The first byte picks the reader.
#include <fstream>

#include "fuzz_input.h"
#include "store/conversation_files.h"
#include "store/history_records.h"
#include "store/metrics_dataset.h"
#include "store/row_owner.h"
#include "support/raw_database.h"
#include "support/temp_store.h"

using namespace korvane;

namespace {

constexpr const char* kId = "conv-0001";

// A store whose active user owns the conversation `kId`.
struct OwnedConversation {
  testing::TempStore temp;
  std::filesystem::path file;
  OwnedConversation() {
    temp.store().set_identity_provider([] { return std::optional<std::string>("ana"); });
    testing::RawDatabase(temp.store().file()).exec("INSERT INTO sessions (project_path, command, started_at, conversation_id, owner) VALUES "
                      "('/p', 'chat', 1, '" + std::string(kId) + "', '" + normalise_owner("ana") + "')");
    file = temp.env().data_dir() / "conversations" / (std::string(kId) + ".jsonl");
    std::filesystem::create_directories(file.parent_path());
  }
};

void read_file(std::string_view bytes) {
  static OwnedConversation owned;
  std::ofstream(owned.file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto transcript = read_conversation(owned.temp.store(), owned.temp.env().data_dir(), kId);
  KORVANE_FUZZ_CHECK(transcript.ok());
  KORVANE_FUZZ_CHECK(transcript->items.size() <= kConversationRingSize);
}

template <class Record>
void read_record(const nlohmann::json& value) {
  Record record;
  try {
    from_json(value, record);
  } catch (const std::exception&) {
    // Refused: the command answers the text as its error.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint8_t reader = input.byte() % 6;
  if (reader == 0) {
    read_file(input.rest());
    return 0;
  }
  const nlohmann::json value = nlohmann::json::parse(input.rest(), nullptr, false);
  if (value.is_discarded()) return 0;
  switch (reader) {
    case 1: read_record<RunRecord>(value); break;
    case 2: read_record<PhaseInput>(value); break;
    case 3: read_record<RunUpdate>(value); break;
    case 4: read_record<SessionRecord>(value); break;
    case 5: read_record<MetricsQuery>(value); break;
  }
  return 0;
}
