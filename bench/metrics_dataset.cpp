// metrics_dataset against the sqlite3 tool running the same four statements with the same
// parameters (rows printed as JSON), on two seeds with rows in time order: a heavy user's 90 days
// (10,000 runs, 100,000 phases, 20,000 sessions over 20 projects, a fifth of the rows recorded in
// the projects' worktrees) and ten times that. Queries: the dashboard loader's "7d" and "90d" and
// one project over 90 days. Prints the answer's size, our time (the whole read holds the store's
// lock once), the tool's time, the ratio (target at most 2) and the query plans.
//
// `bench_metrics_dataset --seed DIR RUNS` only writes one seeded store into the data folder DIR
// and exits: RUNS runs (with their phases and sessions) over the 90 days up to an hour ago, owned
// by the system's current user, as the application resolves its owner. The interface's loader
// benchmark reads it through the test host.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/child_process.h"
#include "store/metrics_dataset.h"
#include "store/open_store.h"
#include "store/row_owner.h"
#include "sqlite_tool.h"
#include "bench_figure.h"

namespace {

using namespace korvane;
using namespace korvane::bench;
namespace fs = std::filesystem;

constexpr int kProjects = 20;
constexpr int kRounds = 3;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kEnd = 1765000000;  // the newest row's start in the comparison

void fail(const std::string& text) {
  std::fprintf(stderr, "metrics_dataset: %s\n", text.c_str());
  std::exit(1);
}

std::string project_name(int n) { return "/bench/projeto-" + std::to_string(n); }
std::string worktree_name(int n) { return "/bench/dados/worktrees/" + std::to_string(n) + "/0101-000000"; }

void run(sqlite::Connection& db, const std::string& sql) {
  if (auto done = db.exec(sql); !done) fail(done.error());
}

// `runs` runs of ten phases each and twice as many sessions, spread evenly over the 90 days
// before `end`.
void fill(Store& store, int runs, const std::string& owner, std::int64_t end) {
  auto held = lock_connection(store);
  if (!held) fail(held.error());
  sqlite::Connection& db = held->db();
  auto tx = sqlite::Transaction::begin(db, sqlite::Transaction::Kind::Immediate);
  if (!tx) fail(tx.error());
  for (int p = 0; p < kProjects; ++p)
    run(db, "INSERT INTO worktrees (id, project_path, path, branch, base_branch, base_commit, kind, status, created_at) VALUES ('w" +
                std::to_string(p) + "', '" + project_name(p) + "', '" + worktree_name(p) +
                "', 'korvane/x', 'main', 'abc', 'run', 'concluida', 1700000000)");
  constexpr const char* kRunSql =
      "INSERT INTO runs (project_path, run_id, input, engine, model, options_json, started_at, ended_at, status, tokens_in, "
      "tokens_out, tokens_cache_read, tokens_cache_create, cost_usd, owner) VALUES (?1, ?2, '.spec/features/x/PHASES.md', ?3, ?4, "
      "'{}', ?5, ?6, ?7, 12000, 3400, 50000, 2000, 0.42, ?8)";
  constexpr const char* kPhaseSql =
      "INSERT INTO run_phases (run_row_id, num, title, status, attempt, model, effort) VALUES (?1, ?2, ?3, 'done', ?4, 'sonnet', "
      "'medium')";
  constexpr const char* kSessionSql =
      "INSERT INTO sessions (project_path, command, session_id, model, started_at, ended_at, cost_usd, tokens_json, engine, owner) "
      "VALUES (?1, ?2, ?3, 'sonnet', ?4, ?5, 0.05, '{\"input_tokens\":900,\"output_tokens\":300}', ?6, ?7)";
  const std::int64_t start = end - 90 * kDay;
  const std::int64_t step = 90 * kDay / runs;
  static const char* const kCommands[] = {"chat", "planning", "ai-context", "init"};
  static const char* const kStatuses[] = {"finished", "finished", "finished", "failed", "cancelado"};
  for (int i = 0; i < runs; ++i) {
    const std::int64_t started = start + i * step;
    const std::string path = i % 5 == 0 ? worktree_name(i % kProjects) : project_name(i % kProjects);
    const char* engine = i % 3 == 0 ? "codex" : "claude";
    auto insert_run = db.prepare(kRunSql);
    if (!insert_run) fail(insert_run.error());
    insert_run->bind(1, path).bind(2, "run-" + std::to_string(i)).bind(3, engine).bind(4, i % 2 ? "sonnet" : "opus");
    insert_run->bind(5, started).bind(6, started + 900).bind(7, kStatuses[i % 5]).bind(8, owner);
    if (auto done = insert_run->run(); !done) fail(done.error());
    const std::int64_t row = db.last_insert_rowid();
    for (int n = 1; n <= 10; ++n) {
      auto insert_phase = db.prepare(kPhaseSql);
      if (!insert_phase) fail(insert_phase.error());
      insert_phase->bind(1, row).bind(2, n).bind(3, "Fase " + std::to_string(n) + ": implementar parte").bind(4, 1 + (i + n) % 2);
      if (auto done = insert_phase->run(); !done) fail(done.error());
    }
    for (int s = 0; s < 2; ++s) {
      auto insert_session = db.prepare(kSessionSql);
      if (!insert_session) fail(insert_session.error());
      insert_session->bind(1, path).bind(2, kCommands[(i + s) % 4]).bind(3, "sess-" + std::to_string(i) + "-" + std::to_string(s));
      insert_session->bind(4, started + 100 * s).bind(5, started + 100 * s + 60).bind(6, engine).bind(7, owner);
      if (auto done = insert_session->run(); !done) fail(done.error());
    }
  }
  if (auto committed = tx->commit(); !committed) fail(committed.error());
}

std::string nullable(const std::optional<std::string>& text) { return text ? sql_text(*text) : std::string("NULL"); }

// The tool's arguments: the four statements with the dataset's parameters.
std::vector<std::string> tool_arguments(const fs::path& file, const MetricsQuery& q, const std::string& owner,
                                        const std::string& prefix) {
  return {"-json",
          file.string(),
          ".parameter set ?1 " + std::to_string(q.from),
          ".parameter set ?2 " + std::to_string(q.to),
          ".parameter set ?3 " + nullable(q.project),
          ".parameter set ?4 " + nullable(q.engine),
          ".parameter set ?5 " + nullable(q.model),
          ".parameter set ?6 " + sql_text(owner),
          prefix + metrics_runs_sql() + ";",
          prefix + metrics_sessions_sql() + ";",
          prefix + metrics_phases_sql() + ";",
          ".parameter set ?1 " + sql_text(owner),
          prefix + metrics_projects_sql() + ";"};
}

void compare(Store& store, const fs::path& file, const char* label, const char* name, const MetricsQuery& query,
             const std::string& owner) {
  std::size_t size = 0;
  const auto args = tool_arguments(file, query, owner, "");
  const auto [ours, tool] = best_ms_in_turns(
      kRounds,
      [&] {
        auto answer = metrics_dataset(store, query);
        if (!answer) fail(answer.error());
        size = answer->size();
      },
      [&] { run_sqlite3(args, false); });
  std::printf("  %s: answer %.1f MB; metrics_dataset %.0f ms (one lock hold), sqlite3 %.0f ms; ratio %.2fx (target <= 2x)\n", name,
              size / 1e6, ours, tool, ours / tool);
  std::string figure = std::string("metrics_dataset.") + label + "." + name;
  for (char& c : figure)
    if (c == ' ' || c == ',') c = '_';
  ::bench::print_figure(figure, ours / tool, "x", "<=", 2);
}

void seed_and_compare(const char* label, int runs) {
  const fs::path dir = fs::temp_directory_path() / ("korvane-bench-metrics-" + std::to_string(getpid()) + "-" + std::to_string(runs));
  auto opened = open_store(dir);
  if (!opened) fail(opened.error());
  Store& store = **opened;
  store.set_identity_provider([] { return std::optional<std::string>("ana"); });
  const std::string owner = normalise_owner("ana");
  fill(store, runs, owner, kEnd);
  const fs::path file = dir / kDatabaseFileName;
  std::printf("metrics_dataset, %s: %d runs, %d phases, %d sessions, %d projects with worktrees\n", label, runs, runs * 10, runs * 2,
              kProjects);
  const MetricsQuery week{std::nullopt, kEnd - 7 * kDay, kEnd + kDay, std::nullopt, std::nullopt};
  const MetricsQuery quarter{std::nullopt, kEnd - 90 * kDay, kEnd + kDay, std::nullopt, std::nullopt};
  const MetricsQuery one_project{project_name(7), kEnd - 90 * kDay, kEnd + kDay, std::nullopt, std::nullopt};
  compare(store, file, label, "7d", week, owner);
  compare(store, file, label, "90d", quarter, owner);
  compare(store, file, label, "one project, 90d", one_project, owner);
  if (runs == 10000) {
    std::printf("  query plans (90d):\n");
    const auto args = tool_arguments(file, quarter, owner, "EXPLAIN QUERY PLAN ");
    std::vector<std::string> plain(args.begin() + 1, args.end());
    std::printf("%s", run_sqlite3(plain, true).c_str());
  }
  opened->reset();
  fs::remove_all(dir);
}

// Writes the seeded store of `runs` runs into `dir`, owned by the active owner the store resolves
// for the system's current user, the newest row an hour old.
void seed_only(const fs::path& dir, int runs) {
  auto opened = open_store(dir);
  if (!opened) fail(opened.error());
  auto owner = resolve_active_owner(**opened);
  if (!owner) fail(owner.error());
  if (!*owner) fail("the system names no current user to own the rows");
  fill(**opened, runs, **owner, static_cast<std::int64_t>(std::time(nullptr)) - 3600);
}

int seed_count(const char* text) {
  char* rest = nullptr;
  const long count = std::strtol(text, &rest, 10);
  if (rest == text || *rest != '\0' || count < 1 || count > 10000000) fail(std::string("invalid run count: ") + text);
  return static_cast<int>(count);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc > 1) {
    if (argc != 4 || std::string(argv[1]) != "--seed") fail("usage: bench_metrics_dataset [--seed DIR RUNS]");
    seed_only(argv[2], seed_count(argv[3]));
    return 0;
  }
  seed_and_compare("heavy", 10000);
  seed_and_compare("ten times heavy", 100000);
  return 0;
}
