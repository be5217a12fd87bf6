#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "util/json_writer.h"

namespace korvane {
namespace {

// The writer's strings and numbers must read exactly as the JSON library writes them, so an
// answer written piece by piece looks like one built as a value.
TEST(JsonWriter, StringsAndNumbersMatchTheLibrarysOwnText) {
  const struct {
    const char* name;
    std::string text;
  } strings[] = {
      {"plain", "/home/ana/loja"},
      {"quotes and backslashes", R"(a "b" \c)"},
      {"control characters", std::string("tab\there\nnul") + '\0' + "\x1f\b\f\r"},
      {"accented", "Sessão de revisão — ação"},
      {"lone continuation byte", "a\x80z"},
      {"truncated sequence", "ok \xE2\x82"},
      {"surrogate half", "\xED\xA0\x80!"},
      {"delete is not escaped", "\x7f"},
  };
  for (const auto& row : strings) {
    JsonWriter out;
    out.string(row.text);
    EXPECT_EQ(out.text(), nlohmann::json(row.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        << row.name;
  }
  for (const double value : {0.0, 2.0, -3.0, 0.42, 1e21, 1.5e-7, 123456.789}) {
    JsonWriter out;
    out.number(value);
    EXPECT_EQ(nlohmann::json::parse(out.text()).get<double>(), value) << out.text();
    EXPECT_NE(out.text().find_first_of(".e"), std::string::npos) << "a whole number still reads as a real: " << out.text();
  }
  JsonWriter infinite;
  infinite.begin_array().number(std::numeric_limits<double>::infinity()).number(std::nan("")).end_array();
  EXPECT_EQ(infinite.text(), "[null,null]");
}

TEST(JsonWriter, PlacesCommasBetweenMembersAndElementsOnly) {
  JsonWriter out;
  out.begin_object();
  out.key("a").begin_array().integer(1).begin_object().end_object().begin_array().end_array().null().end_array();
  out.key("b").raw(R"({"x":[1]})");
  out.key("c").string("");
  out.end_object();
  EXPECT_EQ(out.take(), R"({"a":[1,{},[],null],"b":{"x":[1]},"c":""})");
}

// A room of tens of megabytes, which the writer asks the system to back with huge pages, holds
// the same text as a writer that grows as it goes, and the text never moves out of it.
TEST(JsonWriter, AReservedRoomHoldsTheSameText) {
  const std::size_t room = std::size_t{40} << 20;
  JsonWriter reserved, growing;
  reserved.reserve(room);
  const char* const start = reserved.text().data();
  for (JsonWriter* out : {&reserved, &growing}) {
    out->begin_array();
    for (int i = 0; i < 100000; ++i)
      out->begin_object().key("n").integer(i).key("t").string("linha \"" + std::to_string(i)).end_object();
    out->end_array();
  }
  EXPECT_EQ(reserved.text(), growing.text());
  EXPECT_EQ(reserved.text().data(), start);
  EXPECT_GE(reserved.text().capacity(), room);
}

}  // namespace
}  // namespace korvane
