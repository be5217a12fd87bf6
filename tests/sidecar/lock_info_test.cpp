/*
 * Checks the text form of a lock record in both directions, and the message shown when a run is
 * refused. Writing gives a fixed key order with nulls for absent values, while reading takes the
 * keys in any order but refuses wrong types, duplicates and trailing text.
 */
#include <gtest/gtest.h>

#include "sidecar/lock_info.h"
#include "sidecar/run_lock.h"

namespace korvane {
namespace {

TEST(LockInfo, WritesItsKeysInTheirFixedOrder) {
  // Initialised by position, so a reordered LockInfo field would change what these values mean.
  LockInfo info{4242, std::nullopt, "", "gui", "/p", 1700000000, false, std::nullopt};
  EXPECT_EQ(lock_info_json(info),
            "{\"pid\":4242,\"pgid\":null,\"runId\":\"\",\"origin\":\"gui\",\"workdir\":\"/p\",\"startedAt\":1700000000,"
            "\"cancelRequested\":false,\"cancelAckAt\":null}");
  // A record with its optional values set must survive being written and read back.
  info.pgid = 7;
  info.cancel_ack_at = 9;
  EXPECT_EQ(parse_lock_info(lock_info_json(info))->cancel_ack_at, 9);
}

TEST(LockInfo, ReadsStrictly) {
  struct Case { const char* name; const char* text; bool readable; };
  // Numbers must be written as plain integers: 1.0 and 1e3 are refused though their values are
  // whole. 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold.
  const Case cases[] = {
      {"minimal", R"({"pid":1,"origin":"cli","workdir":"/p","startedAt":2})", true},
      {"any order, extra keys, white space", " \n{\"workdir\":\"/p\",\"x\":[1],\"startedAt\":2,\"origin\":\"cli\",\"pid\":1}\n ", true},
      {"nulls for optional", R"({"pid":1,"pgid":null,"origin":"cli","workdir":"/p","startedAt":2,"cancelAckAt":null})", true},
      {"missing pid", R"({"origin":"cli","workdir":"/p","startedAt":2})", false},
      {"duplicated key", R"({"pid":1,"pid":1,"origin":"cli","workdir":"/p","startedAt":2})", false},
      {"fraction", R"({"pid":1.0,"origin":"cli","workdir":"/p","startedAt":2})", false},
      {"exponent", R"({"pid":1e3,"origin":"cli","workdir":"/p","startedAt":2})", false},
      {"beyond 64 bits", R"({"pid":9223372036854775808,"origin":"cli","workdir":"/p","startedAt":2})", false},
      {"text pid", R"({"pid":"1","origin":"cli","workdir":"/p","startedAt":2})", false},
      {"text after the object", R"({"pid":1,"origin":"cli","workdir":"/p","startedAt":2} x)", false},
      {"cancelRequested not boolean", R"({"pid":1,"origin":"cli","workdir":"/p","startedAt":2,"cancelRequested":1})", false},
      {"not an object", R"([1])", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_lock_info(c.text).has_value(), c.readable) << c.name;
  // Relies on the minimal record staying first in the table: it omits runId, cancelRequested and
  // pgid, which must read as empty, false and absent.
  auto info = parse_lock_info(cases[0].text);
  EXPECT_EQ(info->run_id, "");
  EXPECT_FALSE(info->cancel_requested);
  EXPECT_FALSE(info->pgid);
}

TEST(RunLock, ReasonNamesTheRunWhenKnown) {
  // An empty run id leaves out the parentheses altogether, rather than showing an empty pair.
  EXPECT_EQ(run_lock_reason(""),
            "Já existe um run do developer ativo neste projeto; cancele-o ou aguarde o fim antes de executar as fases de novo.");
  EXPECT_EQ(run_lock_reason("r9"),
            "Já existe um run do developer ativo neste projeto (r9); cancele-o ou aguarde o fim antes de executar as fases de novo.");
}

}  // namespace
}  // namespace korvane
