/*
 * Checks the small parsers that turn option text into numbers, model names and run references,
 * together with the clean-up of parser errors and the resolving of a folder argument. Each returns
 * either a value or a message ready to show, except the clean-up, which returns plain text. Folder
 * resolving is tried on a real temporary tree with a link in it, because its result depends on the
 * disk.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "cli/resolve_folder.h"
#include "cli/subcommand_grammar.h"
#include "cli/value_parsers.h"
#include "support/temp_env.h"

namespace korvane {
namespace {

TEST(ValueParsers, PositiveIntegersAcceptDigitsOnlyWithinRange) {
  // Surrounding blanks are allowed, but signs, exponents and zero are not. The large values sit on
  // both sides of 2^32 and 2^64, so one text can be valid for 64 bits and not for 32.
  const struct {
    std::string text;
    std::optional<std::uint64_t> u64;
    std::optional<std::uint32_t> u32;
  } cases[] = {
      {"1", 1, 1},
      {" 42\t", 42, 42},
      {"4294967295", 4294967295u, 4294967295u},
      {"4294967296", 4294967296u, std::nullopt},
      {"18446744073709551615", 18446744073709551615u, std::nullopt},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"0", std::nullopt, std::nullopt},
      {"000", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto u64 = parse_positive_u64(c.text);
    auto u32 = parse_positive_u32(c.text);
    EXPECT_EQ(u64.ok() ? std::optional(*u64) : std::nullopt, c.u64) << c.text;
    EXPECT_EQ(u32.ok() ? std::optional(*u32) : std::nullopt, c.u32) << c.text;
    if (!u64.ok()) {
      // The message quotes the text as given, blanks included.
      EXPECT_EQ(u64.error(), "`" + c.text + "` não é um inteiro ≥ 1");
    }
  }
  EXPECT_EQ(parse_positive_u32("4294967296").error(), "`4294967296` é grande demais");
  EXPECT_EQ(parse_positive_u32("18446744073709551616").error(), "`18446744073709551616` não é um inteiro ≥ 1");
}

TEST(ValueParsers, ModelIsKeptUntrimmed) {
  // Blanks are ignored only when deciding whether the name is empty or starts badly; the result
  // keeps them.
  EXPECT_EQ(*parse_model(" opus "), " opus ");
  EXPECT_EQ(parse_model("-x").error(), "`-x` não é um modelo válido");
  EXPECT_EQ(parse_model(" \t").error(), "` \t` não é um modelo válido");
}

TEST(ValueParsers, RunIdShapeIsCheckedByteByByte) {
  // Only the shape is checked: digits that form no real date or time still pass.
  EXPECT_EQ(*parse_run_id("run-9999-999999"), RunRef{"run-9999-999999"});
  // A blank after the colon is tolerated, and the number is the largest a signed 64-bit integer
  // holds.
  EXPECT_EQ(*parse_run_id("session: 9223372036854775807"), RunRef{std::int64_t{9223372036854775807}});
  for (const char* bad : {"run-05a1-130405", "run-0501_130405", "Run-0501-130405", "session:", "session:x", "42"})
    EXPECT_EQ(parse_run_id(bad).error(), std::string("`") + bad + "` não é `run-MMDD-HHMMSS` nem `session:<n>`");
}

TEST(ValueParsers, ParserErrorBecomesItsFirstNonBlankLine) {
  // Two blank lines are skipped, both `error:` prefixes and the outer blanks are stripped, and the
  // later line is dropped.
  EXPECT_EQ(usage_text_from_parser_error("\n  \nerror: error:  falhou aqui \nmais"), "falhou aqui");
  EXPECT_EQ(usage_text_from_parser_error(" \n\t\n"), "uso inválido");
}

TEST(ResolveFolder, GivesTheCanonicalDirectoryOrItsErrorText) {
  testing::TempEnv env;
  const auto base = env.root();
  std::filesystem::create_directories(base / "sub dir");
  std::filesystem::create_directory_symlink(base / "sub dir", base / "link");
  std::ofstream(base / "file.txt") << "x";
  // The temporary root may itself be reached through a link, so expectations are built on its
  // canonical form.
  const auto canonical_base = std::filesystem::canonical(base);

  EXPECT_EQ(*resolve_folder(std::nullopt, base), canonical_base);
  EXPECT_EQ(*resolve_folder("  \t", base), canonical_base);
  EXPECT_EQ(*resolve_folder(" sub dir ", base), canonical_base / "sub dir");
  // The link is resolved to its target, so the result names the real folder.
  EXPECT_EQ(*resolve_folder("link/../link", base), canonical_base / "sub dir");
  // An absolute argument ignores the base, which need not even exist.
  EXPECT_EQ(*resolve_folder((base / "sub dir").string(), "/nonexistent"), canonical_base / "sub dir");
  // Errors show the joined path, not its canonical form.
  EXPECT_EQ(resolve_folder("file.txt", base).error(), "`" + (base / "file.txt").string() + "` não é uma pasta");
  EXPECT_EQ(resolve_folder("falta", base).error(),
            "pasta `" + (base / "falta").string() + "` não encontrada: No such file or directory");
}

}  // namespace
}  // namespace korvane
