/*
 * Runs real shells in terminals through the `pty_*` commands and checks the data and exit events
 * that come back to the window. A typical test opens a terminal with `run` or `open_ok`, drives it
 * with `pty_write`, `pty_resize` or `pty_kill`, and polls with `eventually`, because events arrive
 * while the test goes on. The exit event comes after the last data, so once `exited` is true the
 * recorded output can be compared as a whole. gtest builds a new fixture for each test, so the
 * registry starts empty and the first id is 1.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

#include "pty/terminal_fixture.h"

namespace korvane::testing {
namespace {

using nlohmann::json;
using std::chrono::seconds;

TEST_F(TerminalTest, CatEchoesWhatIsWrittenAndEndsAtEndOfFile) {
  const auto id = run("cat");
  ASSERT_TRUE(harness.call("pty_resize", {{"id", id}, {"cols", 80}, {"rows", 24}}).ok());
  ASSERT_TRUE(harness.call("pty_write", {{"id", id}, {"data", "olá mundo\n"}}).ok());
  // Once echoed by the terminal, once printed back by cat.
  EXPECT_TRUE(eventually([&] { return output(id) == "olá mundo\r\nolá mundo\r\n"; })) << output(id);
  // 0x04 is the end-of-file character of a terminal in line mode. It ends cat's input only at the
  // start of a line, which holds here because the earlier text ended in a newline; after a partial
  // line it would just hand that part over.
  ASSERT_TRUE(harness.call("pty_write", {{"id", id}, {"data", "\x04"}}).ok());
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  EXPECT_EQ(exit_codes(id), std::vector<int>{0});
}

TEST_F(TerminalTest, ExitCodeArrivesOnceAfterTheLastData) {
  const auto id = run("printf fim; exit 7");
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  const auto events = events_of(id);
  // Exactly two events: the three bytes of "fim" in one data event, then one exit. A repeated
  // exit, or data after it, would change the count or the order.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, "fim");
  EXPECT_EQ(events[1].name, "pty://exit/" + std::to_string(id));
  EXPECT_EQ(events[1].payload, json({{"code", 7}}));
  EXPECT_EQ(events[1].label, "main");
}

TEST_F(TerminalTest, CharacterSplitAcrossTwoWritesArrivesWhole) {
  // Octal 303 251 is C3 A9, the two bytes of "é". The pause makes the terminal deliver them in
  // separate reads.
  const auto id = run("printf 'a\\303'; sleep 0.3; printf '\\251b'");
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  EXPECT_EQ(output(id), "aéb");
  // The joined output would read "aéb" even if each half had been sent in its own event, so one
  // single event has to contain the whole character.
  bool whole = false;
  for (const auto& e : events_of(id))
    if (e.payload.is_string()) whole |= e.payload.get<std::string>().find("é") != std::string::npos;
  EXPECT_TRUE(whole);
}

TEST_F(TerminalTest, LongOutputArrivesWholeAndInOrder) {
  // More than one batch of reads, with two-byte characters wherever a batch may end.
  const auto id = run("i=0; while [ $i -lt 20000 ]; do printf '%05d\303\251\n' $i; i=$((i+1)); done");
  ASSERT_TRUE(eventually([&] { return exited(id); }, seconds(20)));
  std::string expected;
  char line[16];
  // Each line is 9 bytes: five digits, two for "é", and "\r\n", since the terminal turns the
  // program's "\n" into "\r\n". snprintf returns that 9 as the length to append, and 20000 lines
  // make 180000 bytes.
  for (int i = 0; i < 20000; ++i) expected.append(line, std::snprintf(line, sizeof line, "%05dé\r\n", i));
  EXPECT_EQ(output(id), expected);
}

TEST_F(TerminalTest, InvalidBytesAndAnUnfinishedLastCharacterBecomeReplacementCharacters) {
  // Octal 377 is FF, which is never valid in UTF-8. Octal 342 202 is E2 82, the first two bytes of
  // a three-byte character that the program's end cuts short; together they become one replacement
  // character, not two.
  const auto id = run("printf 'x\\377y\\342\\202'");
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  EXPECT_EQ(output(id), "x\uFFFDy\uFFFD");
}

TEST_F(TerminalTest, OutputBeforeTheWindowListensIsHeldNotLost) {
  const auto id = run("printf cedo; exit 3");
  // Neither written to nor resized: the events still come once the hold time has passed.
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  EXPECT_EQ(output(id), "cedo");
  EXPECT_EQ(exit_codes(id), std::vector<int>{3});
}

TEST_F(TerminalTest, BackgroundProcessHoldingTheTerminalDoesNotHoldBackTheExit) {
  // The background sleep ignores the hangup and keeps the terminal open after the shell ends, so
  // the exit cannot depend on the terminal reaching end of file. The wait is 20 seconds and the
  // sleep 30, so an exit held back by the sleep would miss the limit.
  const auto id = run("(trap '' HUP; exec sleep 30) & echo \"bg=$!\"");
  ASSERT_TRUE(eventually([&] { return exited(id); }, seconds(20)));
  EXPECT_EQ(exit_codes(id), std::vector<int>{0});
  const std::string out = output(id);
  const auto at = out.find("bg=");
  ASSERT_NE(at, std::string::npos) << out;
  // stoi stops at the "\r" after the number. The sleep survived the hangup, so it has to be ended
  // here.
  kill(std::stoi(out.substr(at + 3)), SIGKILL);
}

TEST_F(TerminalTest, ProgramThatNeverReadsDoesNotBlockOtherCommands) {
  const auto stuck = run("stty raw -echo; sleep 30");
  const auto other = run("cat");
  // Eight blocks of 256 KiB are 2 MiB, far more than the kernel queues for a terminal nobody
  // reads. The writes run on another thread so that a blocked one shows as a timeout at `wait_for`
  // rather than hanging the test at the call.
  auto writes = std::async(std::launch::async, [&] {
    const std::string block(256 * 1024, 'x');
    for (int i = 0; i < 8; ++i)
      if (!harness.call("pty_write", {{"id", stuck}, {"data", block}}).ok()) return false;
    return harness.call("pty_write", {{"id", other}, {"data", "ainda aqui\n"}}).ok();
  });
  ASSERT_EQ(writes.wait_for(seconds(20)), std::future_status::ready) << "pty_write blocked";
  EXPECT_TRUE(writes.get());
  EXPECT_TRUE(eventually([&] { return output_has(other, "ainda aqui\r\nainda aqui\r\n"); }));
  EXPECT_TRUE(harness.call("pty_kill", {{"id", stuck}}).ok());
  EXPECT_TRUE(eventually([&] { return exited(stuck); }));
}

TEST_F(TerminalTest, InputQueuedWhileTheProgramIsBusyArrivesWholeAndInOrder) {
  // If a byte were lost, head would wait for it and the exit would never come.
  const auto id = run("stty raw -echo; sleep 0.5; head -c 1000000 | tr -s abcd");
  for (const char* part : {"a", "b", "c", "d"})
    ASSERT_TRUE(harness.call("pty_write", {{"id", id}, {"data", std::string(250000, *part)}}).ok());
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  // head takes exactly 1000000 bytes, the four parts of 250000, and `tr -s` squeezes each run of
  // one letter to a single one. Parts that were mixed or swapped would give more letters or
  // another order.
  EXPECT_EQ(output(id), "abcd");
}

TEST_F(TerminalTest, KilledTerminalStillReportsItsExitAndIsGone) {
  // Without `cmd` the shell waits for input, so it is still running when the kill comes.
  const auto id = open_ok({{"cwd", env.home().string()}});
  ASSERT_TRUE(harness.call("pty_kill", {{"id", id}}).ok());
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  // An end by signal is reported the way shells do it, 128 plus the signal number: 128 + 9 = 137.
  EXPECT_EQ(exit_codes(id), std::vector<int>{128 + SIGKILL});
  const std::string gone = "pty " + std::to_string(id) + " não existe";
  // There is no polling here: the id must already be unknown by the time its exit event can be
  // seen.
  EXPECT_EQ(harness.call("pty_write", {{"id", id}, {"data", "x"}}).error(), gone);
  EXPECT_EQ(harness.call("pty_resize", {{"id", id}, {"cols", 10}, {"rows", 10}}).error(), gone);
  // Killing is harmless to repeat: a finished id and one never given out both answer ok, while
  // writing and resizing report an error.
  EXPECT_TRUE(harness.call("pty_kill", {{"id", id}}).ok());
  EXPECT_TRUE(harness.call("pty_kill", {{"id", 999}}).ok());
}

TEST_F(TerminalTest, KillingATerminalEndsTheJobsItsShellMovedIntoGroupsOfTheirOwn) {
  // `set -m` turns on job control, which puts the background job in a process group of its own,
  // and the trap makes it ignore the hangup. Neither a signal to the shell's group nor the closing
  // of the terminal would end it.
  const auto id = run("set -m; (trap '' HUP; exec sleep 77) & echo \"bg=$!\"; sleep 30");
  ASSERT_TRUE(eventually([&] { return output_has(id, "bg="); }));
  const std::string out = output(id);
  const pid_t job = std::stoi(out.substr(out.find("bg=") + 3));
  // Checks the premise: a process whose group id equals its own pid leads a separate group.
  // Without that the test would pass for the wrong reason.
  ASSERT_EQ(getpgid(job), job) << "the job has a process group of its own";
  ASSERT_TRUE(harness.call("pty_kill", {{"id", id}}).ok());
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  // A killed job may stay as a zombie until its new parent collects it, so state Z counts as gone,
  // as does a missing file. The state follows the last ")" because the program name in parentheses
  // may itself contain one: in "12 (sleep) S 1" the offset of 2 lands on "S".
  const auto gone = [job] {
    std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    return line.substr(line.rfind(')') + 2, 1) == "Z";
  };
  EXPECT_TRUE(eventually(gone)) << "the job outlived its terminal";
  // Matters when the check above failed: the job would otherwise sleep out its 77 seconds.
  kill(job, SIGKILL);
}

TEST_F(TerminalTest, FinishedTerminalIsForgotten) {
  const auto id = run("exit 0");
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  EXPECT_EQ(harness.call("pty_write", {{"id", id}, {"data", "x"}}).error(),
            "pty " + std::to_string(id) + " não existe");
}

TEST_F(TerminalTest, EventsGoOnlyToTheOwnerWindowAndClosingItKillsItsTerminals) {
  ASSERT_FALSE(harness.shell().build_window({"project-abc", "P"}));
  // One terminal for each of two windows, so the next call must pick by owner.
  const auto mine = open_ok({{"cwd", env.home().string()}, {"cmd", "sleep 30"}}, "project-abc");
  const auto theirs = open_ok({{"cwd", env.home().string()}, {"cmd", "cat"}}, "main");
  registry->kill_window_terminals("project-abc");
  ASSERT_TRUE(eventually([&] { return exited(mine); }));
  for (const auto& e : events_of(mine)) EXPECT_EQ(e.label, "project-abc");
  // The terminal of "main" must still echo and run cat after the other window's terminals were
  // killed.
  EXPECT_TRUE(harness.call("pty_write", {{"id", theirs}, {"data", "vivo\n"}}).ok());
  EXPECT_TRUE(eventually([&] { return output_has(theirs, "vivo\r\nvivo"); }));
  registry->kill_all_terminals();
  EXPECT_TRUE(eventually([&] { return exited(theirs); }));
}

TEST_F(TerminalTest, IdsKeepIncreasingAndFailuresUseNone) {
  const auto first = run("exit 0");
  // The blanks are trimmed before the check, so the message shows an empty name.
  EXPECT_EQ(std::get<std::string>(open({{"cwd", "   "}})), "pasta `` não existe para abrir o terminal");
  // Ids are shared by all windows: this one opens from "other" and still gets the number right
  // after `first`, with the refused open between them leaving no gap.
  const auto second = open_ok({{"cwd", env.home().string()}, {"cmd", "exit 0"}}, "other");
  EXPECT_EQ(second, first + 1);
}

TEST_F(TerminalTest, RefusesWhatCannotStart) {
  const std::string home = env.home().string();
  // Values with a NUL are built with an explicit length, since a plain literal would stop at the
  // NUL and become valid input. The variable errors name the variable and not its value.
  struct Case {
    const char* title;
    json options;
    std::string shell;
    std::string error;
  } cases[] = {
      {"blank folder", {{"cwd", " \t"}}, "/bin/sh", "pasta `` não existe para abrir o terminal"},
      {"missing folder", {{"cwd", home + "/nada"}}, "/bin/sh", "pasta `" + home + "/nada` não existe para abrir o terminal"},
      {"a file as folder", {{"cwd", "/etc/hostname"}}, "/bin/sh", "pasta `/etc/hostname` não existe para abrir o terminal"},
      {"missing shell", {{"cwd", home}}, "/nao/existe", "spawn `/nao/existe`: No such file or directory"},
      {"shell not on the path", {{"cwd", home}}, "shell-que-nao-existe", "spawn `shell-que-nao-existe`: não encontrado em nenhuma pasta absoluta do PATH"},
      {"variable name with =", {{"cwd", home}, {"envExtra", {{"A=B", "x"}}}}, "/bin/sh", "variável de ambiente inválida para o terminal: `A=B`"},
      {"empty variable name", {{"cwd", home}, {"envExtra", {{"", "x"}}}}, "/bin/sh", "variável de ambiente inválida para o terminal: ``"},
      {"nul in a value", {{"cwd", home}, {"envExtra", {{"A", std::string("a\0b", 3)}}}}, "/bin/sh", "variável de ambiente inválida para o terminal: `A`"},
      {"nul in the command", {{"cwd", home}, {"cmd", std::string("ls\0rm", 5)}}, "/bin/sh", "comando do terminal contém um caractere nulo"},
  };
  for (const auto& c : cases) {
    // The shell is taken from the environment at every open, so each case can bring its own.
    env.set("SHELL", c.shell);
    auto opened = open(c.options);
    ASSERT_TRUE(std::holds_alternative<std::string>(opened)) << c.title;
    EXPECT_EQ(std::get<std::string>(opened), c.error) << c.title;
  }
  env.set("SHELL", "/bin/sh");
  // Nine opens were refused before this one, and it still gets the first id.
  EXPECT_EQ(open_ok({{"cwd", home}, {"cmd", "exit 0"}}), 1u) << "a failed open takes no id";
}

TEST_F(TerminalTest, OptionsOfTheWrongShapeAreRefusedBeforeAnythingStarts) {
  const std::string prefix = "invalid args `options` for command `pty_open`: ";
  // The folder "/" exists, so in the cases that use it only the wrong shape can be the cause. The
  // sizes lie on both sides of the u16 range 0 to 65535.
  struct Case {
    json options;
    std::string detail;
  } cases[] = {
      {json::object(), "missing field `cwd`"},
      {{{"cwd", 1}}, "invalid type for field `cwd`, expected a string"},
      {{{"cwd", "/"}, {"cmd", true}}, "invalid type for field `cmd`, expected a string"},
      {{{"cwd", "/"}, {"cols", 70000}}, "invalid type for field `cols`, expected u16"},
      {{{"cwd", "/"}, {"rows", -1}}, "invalid type for field `rows`, expected u16"},
      {{{"cwd", "/"}, {"envExtra", json::array()}}, "invalid type for field `envExtra`, expected a map"},
      {{{"cwd", "/"}, {"envExtra", {{"A", 1}}}}, "invalid type for field `envExtra`, expected a string"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::get<std::string>(open(c.options)), prefix + c.detail) << c.options.dump();
  EXPECT_EQ(run("exit 0"), 1u);
}

TEST_F(TerminalTest, StartsInTheTrimmedFolderWithPathAndTermThatExtrasOverride) {
  std::filesystem::create_directory(env.home() / "proj");
  const std::string show = "printf '%s|%s|%s|%s' \"$(pwd)\" \"$PATH\" \"$TERM\" \"$EXTRA\"";
  // The blanks and newline around the folder must be trimmed or it would not be found. `EXTRA` is
  // unset here, so the expected text ends in a bare "|".
  const auto plain = open_ok({{"cwd", "  " + (env.home() / "proj").string() + " \n"}, {"cmd", show}});
  // The extra variables win over the values the terminal would otherwise set, PATH and TERM
  // included.
  const auto over = run(show, {{"envExtra", {{"PATH", "/bin"}, {"TERM", "dumb"}, {"EXTRA", "sim"}}}});
  ASSERT_TRUE(eventually([&] { return exited(plain) && exited(over); }));
  EXPECT_EQ(output(plain), (env.home() / "proj").string() + "|" + search_path + "|xterm-256color|");
  EXPECT_EQ(output(over), env.home().string() + "|/bin|dumb|sim");
}

TEST_F(TerminalTest, EmptyCommandStillRunsTheShellWithDashC) {
  // `sh -c ""` ends at once with 0. If an empty command were treated like an absent one, the shell
  // would wait for input and the exit would not come.
  const auto id = run("");
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  EXPECT_EQ(exit_codes(id), std::vector<int>{0});
}

TEST_F(TerminalTest, SizesDefaultTo80By24AndZeroCountsAsOne) {
  // `stty size` prints rows before columns, so 132 columns by 50 rows reads "50 132". A null size
  // counts as absent, but 0 is a given value and is raised to 1.
  struct Case {
    const char* title;
    json size;
    std::string expected;
  } cases[] = {
      {"absent", json::object(), "24 80"},
      {"null", {{"cols", nullptr}, {"rows", nullptr}}, "24 80"},
      {"zero", {{"cols", 0}, {"rows", 0}}, "1 1"},
      {"given", {{"cols", 132}, {"rows", 50}}, "50 132"},
  };
  for (const auto& c : cases) {
    const auto id = run("stty size", c.size);
    ASSERT_TRUE(eventually([&] { return exited(id); })) << c.title;
    EXPECT_EQ(output(id), c.expected + "\r\n") << c.title;
  }
}

TEST_F(TerminalTest, ResizeReachesTheProgramAndZeroCountsAsOne) {
  // Each `read` holds the shell until a newline arrives, so sending the resize before the newline
  // ensures that `stty size` sees the new size.
  const auto id = run("read a; stty size; read b; stty size");
  ASSERT_TRUE(harness.call("pty_resize", {{"id", id}, {"cols", 100}, {"rows", 40}}).ok());
  ASSERT_TRUE(harness.call("pty_write", {{"id", id}, {"data", "\n"}}).ok());
  // The first size must be printed before the second resize, or both lines could show "1 1".
  ASSERT_TRUE(eventually([&] { return output_has(id, "40 100"); })) << output(id);
  ASSERT_TRUE(harness.call("pty_resize", {{"id", id}, {"cols", 0}, {"rows", 0}}).ok());
  ASSERT_TRUE(harness.call("pty_write", {{"id", id}, {"data", "\n"}}).ok());
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  EXPECT_TRUE(output_has(id, "1 1")) << output(id);
}

TEST_F(TerminalTest, ChildGetsNoDescriptorOfOursAndADefaultSignalState) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  // Being at least 3 shows that the standard descriptors are in use, so an inherited copy would
  // appear as an additional number in the listing.
  ASSERT_GE(leaked, 3);
  // An ignored signal stays ignored across exec, so the child sees this unless it is reset before
  // the shell starts.
  signal(SIGPIPE, SIG_IGN);
  // The C library hides its own real-time signals 32 and 33 from sigaction; a parent may still
  // have them ignored, which the child must not inherit.
  struct {
    // The fields stand in the order the raw system call reads them, which differs from the C
    // library's `struct sigaction`. The call also wants the mask's size, 8 bytes, and fails on
    // another one.
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
  } ignore{SIG_IGN, 0, nullptr, 0};
  for (int sig : {32, 33}) ASSERT_EQ(syscall(SYS_rt_sigaction, sig, &ignore, nullptr, sizeof ignore.mask), 0);
  // Blocked and ignored signals pass from the shell to grep, so grep's own status shows what the
  // shell was given. tr turns the tab after "SigBlk:" into a second colon and newlines into
  // spaces.
  const auto id = run("ls /proc/self/fd | tr '\\n' ' '; grep -E '^(SigIgn|SigBlk)' /proc/self/status | tr '\\t\\n' ': '");
  ASSERT_TRUE(eventually([&] { return exited(id); }));
  // Closed only after the child has ended; closing earlier would leave nothing to inherit.
  close(leaked);
  // 3 is the folder that ls itself opens to list it.
  EXPECT_EQ(output(id), "0 1 2 3 SigBlk::0000000000000000 SigIgn::0000000000000000 ");
}

TEST_F(TerminalTest, AShellInsideTheProjectNeverRunsWhateverTheSearchPathHolds) {
  const std::filesystem::path project = env.home() / "proj";
  const std::filesystem::path marker = env.root() / "marker";
  std::filesystem::create_directory(project);
  {
    // The block closes the stream, so the script is complete on disk before a shell is looked for.
    std::ofstream script(project / "bash");
    script << "#!/bin/sh\necho ran >> '" << marker.string() << "'\nexit 7\n";
  }
  // It must be executable, or a search could pass over it for that reason alone and the test would
  // prove nothing.
  std::filesystem::permissions(project / "bash", std::filesystem::perms::owner_all);
  env.set("SHELL", "bash");
  // A cache without any fixed folder (":.") counts as none: the program's own search path is used.
  for (const std::string& path : {":" + search_path, ".:" + search_path, "./:" + search_path, search_path + ":.", std::string(":.")}) {
    // An empty entry in a search path means the current folder, just like "." and "./", and the
    // terminal starts in the project. Each of these paths would therefore lead to the project's
    // bash if such entries were followed.
    ASSERT_TRUE(write_pref(temp_store.store(), "path_cache", path));
    const auto id = open_ok({{"cwd", project.string()}, {"cmd", "echo ok-$((1+1))"}});
    ASSERT_TRUE(eventually([&] { return exited(id); })) << path;
    EXPECT_EQ(exit_codes(id), std::vector<int>{0}) << path;
    // "ok-2" does not occur in the command text, so a shell must have evaluated it.
    EXPECT_TRUE(output_has(id, "ok-2")) << path << ": " << output(id);
  }
  // A name with a slash is not looked up in the search path, so it needs its own refusal.
  env.set("SHELL", "./bash");
  EXPECT_EQ(std::get<std::string>(open({{"cwd", project.string()}})), "spawn `./bash`: caminho relativo recusado");
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the project's bash ran";
}

TEST_F(TerminalTest, HomeDirIsHomeWhenItIsAnAbsoluteFolder) {
  EXPECT_EQ(harness.call("pty_home_dir").json(), env.home().string());
  // A blank HOME is reported like an unset one; other unusable values are named in the message.
  struct Case {
    std::optional<std::string> home;
    std::string error;
  } cases[] = {
      {std::nullopt, "pasta do usuário indisponível: HOME não definida"},
      {"  ", "pasta do usuário indisponível: HOME não definida"},
      {"relativa", "pasta do usuário `relativa` não existe para abrir o terminal"},
      {"/nao/existe", "pasta do usuário `/nao/existe` não existe para abrir o terminal"},
  };
  for (const auto& c : cases) {
    env.set("HOME", c.home);
    EXPECT_EQ(harness.call("pty_home_dir").error(), c.error);
  }
}

}  // namespace
}  // namespace korvane::testing
