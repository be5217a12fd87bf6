// The history listing over a large history: 200,000 runs and 200,000 sessions of 20 projects and
// 2 owners. Our `history_list` work (owner resolution, both queries, the rows as the JSON answer)
// against the sqlite3 command-line tool running the same two statements with the same
// parameters and printing them as JSON, side by side, for one project and for every project.
// Target: at most 1.2 times the tool's time. Also prints SQLite's query plan of both statements,
// which must search the owner or project index rather than scan the tables.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/child_process.h"
#include "store/history_list.h"
#include "store/open_store.h"
#include "store/row_owner.h"
#include "sqlite_tool.h"
#include "bench_figure.h"

namespace {

using namespace korvane;
using namespace korvane::bench;
namespace fs = std::filesystem;

constexpr int kRows = 200000;
constexpr int kProjects = 20;
constexpr int kRounds = 5;

std::string project_name(int n) { return "/bench/projeto-" + std::to_string(n); }

void fail(const std::string& text) {
  std::fprintf(stderr, "history_list: %s\n", text.c_str());
  std::exit(1);
}

// Rows spread evenly over the projects, each project's rows alternating between the two owners,
// newer rows with later start times.
void fill(Store& store, const std::string& owner_a, const std::string& owner_b) {
  auto held = lock_connection(store);
  if (!held) fail(held.error());
  sqlite::Connection& db = held->db();
  auto tx = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Immediate);
  if (!tx) fail(tx.error());
  for (int i = 0; i < kRows; ++i) {
    const std::string& owner = (i / kProjects) % 2 == 0 ? owner_a : owner_b;
    const std::string project = project_name(i % kProjects);
    const std::int64_t started = 1700000000 + i;
    auto run = db.prepare(
        "INSERT INTO runs (project_path, run_id, input, engine, options_json, started_at, ended_at, status, tokens_in, "
        "tokens_out, cost_usd, origin, owner) VALUES (?1, ?2, '.spec/init/project-phases.md', 'claude', "
        "'{\"engine\":\"claude\",\"maxCycles\":3,\"verify\":\"auto\"}', ?3, ?4, 'finished', 1200, 3400, 0.42, 'gui', ?5)");
    if (!run) fail(run.error());
    run->bind(1, project).bind(2, "run-" + std::to_string(i)).bind(3, started).bind(4, started + 600).bind(5, owner);
    if (auto done = run->run(); !done) fail(done.error());
    auto session = db.prepare(
        "INSERT INTO sessions (project_path, command, session_id, model, started_at, ended_at, cost_usd, tokens_json, "
        "engine, title, conversation_id, owner) VALUES (?1, 'chat', ?2, 'sonnet', ?3, ?4, 0.05, "
        "'{\"input_tokens\":900,\"output_tokens\":300}', 'claude', 'Uma conversa', ?5, ?6)");
    if (!session) fail(session.error());
    session->bind(1, project).bind(2, "sess-" + std::to_string(i)).bind(3, started).bind(4, started + 60);
    session->bind(5, "conversa-" + std::to_string(i)).bind(6, owner);
    if (auto done = session->run(); !done) fail(done.error());
  }
  if (auto committed = tx->commit(); !committed) fail(committed.error());
}

// The tool's arguments: the same statements with the same parameters, rows printed as JSON.
std::vector<std::string> tool_arguments(const fs::path& file, const std::optional<std::string>& project,
                                        const std::string& owner, const std::string& prefix) {
  return {"-json",
          file.string(),
          ".parameter set ?1 " + (project ? sql_text(*project) : std::string("NULL")),
          ".parameter set ?2 -1",
          ".parameter set ?3 " + sql_text(owner),
          prefix + runs_listing_sql(project.has_value()) + ";",
          prefix + sessions_listing_sql(project.has_value()) + ";"};
}

void compare(Store& store, const fs::path& file, const std::optional<std::string>& project, const std::string& owner) {
  std::string answer;
  const auto args = tool_arguments(file, project, owner, "");
  const auto [ours, tool] = best_ms_in_turns(
      kRounds,
      [&] {
        auto listing = list_history(store, project);
        if (!listing) fail(listing.error());
        answer = std::move(*listing);
      },
      [&] { run_sqlite3(args, false); });
  const auto parsed = nlohmann::json::parse(answer);
  const std::size_t listed = parsed["runs"].size() + parsed["sessions"].size();
  std::printf("  %s: %zu rows; history_list %.1f ms, sqlite3 %.1f ms; ratio %.2fx (target <= 1.2x)\n",
              project ? project->c_str() : "every project", listed, ours, tool, ours / tool);
  ::bench::print_figure(std::string("history_list.") + (project ? "one_project" : "every_project"), ours / tool, "x", "<=", 1.2);
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  stay_on_one_processor();
  const fs::path dir = fs::temp_directory_path() / ("korvane-bench-history-" + std::to_string(getpid()));
  auto opened = open_store(dir);
  if (!opened) fail(opened.error());
  Store& store = **opened;
  store.set_identity_provider([] { return std::optional<std::string>("ana"); });
  const std::string owner = normalise_owner("ana");
  fill(store, owner, normalise_owner("bia"));
  const fs::path file = dir / kDatabaseFileName;

  std::printf("history_list: %d runs and %d sessions, %d projects, 2 owners\n", kRows, kRows, kProjects);
  compare(store, file, project_name(7), owner);
  compare(store, file, std::nullopt, owner);
  for (bool by_project : {true, false}) {
    std::printf("  query plan (%s):\n", by_project ? "one project" : "every project");
    const auto args = tool_arguments(file, by_project ? std::optional(project_name(7)) : std::nullopt, owner,
                                      "EXPLAIN QUERY PLAN ");
    std::vector<std::string> plain(args.begin() + 1, args.end());
    std::printf("%s", run_sqlite3(plain, true).c_str());
  }
  opened->reset();
  fs::remove_all(dir);
  return 0;
}
