// A core line is read once, and the page receives its own text: as data, whatever it holds.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include "shell/page_calls.h"
#include "sidecar/core_events.h"
#include "sidecar/core_line.h"
#include "support/command_harness.h"

namespace korvane::testing {
namespace {

// One engine for the whole test program, kept to its end: an engine's teardown runs the
// engine library's code against this program's sanitizer-checked standard library.
JSCVirtualMachine* shared_engine() {
  static JSCVirtualMachine* const engine = jsc_virtual_machine_new();
  return engine;
}

// A page's script context in the engine the desktop windows run, with the page's event entry
// point recording what it receives (each payload as JSON.stringify writes it).
class PageScript {
 public:
  PageScript() {
    // A bare script context has no `window`, so the global object takes its place. The recorder is
    // defined before the receiver is loaded, and both scripts must run without an exception for
    // the page to be usable.
    EXPECT_EQ(run("var window = globalThis; var received = [];"
                  "window.__KORVANE_EVENT__ = (name, payload) => received.push(JSON.stringify(payload));"),
              std::nullopt);
    EXPECT_EQ(run(std::string(event_batch_receiver())), std::nullopt);
  }
  // Gives back the reference taken when `context_` was created. Copying is disabled because two
  // copies would release the same context twice.
  ~PageScript() { g_object_unref(context_); }
  PageScript(const PageScript&) = delete;
  PageScript& operator=(const PageScript&) = delete;

  // Runs `script` as a window runs event scripts; the exception's text when it did not parse
  // or threw.
  std::optional<std::string> run(const std::string& script) {
    // The result is an owned reference even when nobody wants it, so it is released at once.
    g_object_unref(jsc_context_evaluate(context_, script.data(), static_cast<gssize>(script.size())));
    JSCException* exception = jsc_context_get_exception(context_);
    if (exception == nullptr) return std::nullopt;
    // The message belongs to the exception, so it is copied before the exception is cleared.
    // Without the clearing, the next call of `run` would report this old failure again.
    std::string text = jsc_exception_get_message(exception);
    jsc_context_clear_exception(context_);
    return text;
  }

  // Runs the script of a batch of event entries as a window does; the exception's text when it
  // did not parse or threw.
  std::optional<std::string> receive(const std::vector<std::string>& entries) {
    std::string script;
    write_event_batch_script(entries, script);
    return run(script);
  }

  std::string value_of(const std::string& expression) {
    JSCValue* value = jsc_context_evaluate(context_, expression.data(), static_cast<gssize>(expression.size()));
    // The engine returns newly allocated text that must be released with `g_free`, so it is copied
    // first. A null result becomes an empty string.
    char* text = jsc_value_to_string(value);
    std::string copy = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return copy;
  }

  // JSON.stringify(JSON.parse(json)), the text handed to the engine as a string, not as script.
  std::string parsed(const std::string& json) {
    // Passing the bytes with their length means that nothing in the line has to be quoted or
    // escaped, so this reading is independent of the code under test.
    GBytes* bytes = g_bytes_new(json.data(), json.size());
    JSCValue* text = jsc_value_new_string_from_bytes(context_, bytes);
    // The context keeps its own hold on the value, so the local references can be dropped right
    // after. Each call overwrites the global `lineText`.
    jsc_context_set_value(context_, "lineText", text);
    g_object_unref(text);
    g_bytes_unref(bytes);
    return value_of("JSON.stringify(JSON.parse(lineText))");
  }

 private:
  JSCContext* context_ = jsc_context_new_with_virtual_machine(shared_engine());
};

TEST(CoreLine, ALineReachesTheDesktopPageAsDataNeverAsScript) {
  // Holds a script end tag, an escaped quote and closing brackets. Inside the line it is plain
  // JSON text, but if it escaped its literal in the page's script it would set `window.broken`.
  const std::string breakout = R"(</script><script>window.broken = true</script>\"); window.broken = true; (\")";
  struct Case {
    const char* name;
    std::string line;
    bool delivered;  // else the transport error
  };
  // The delivered rows are text that must arrive with its value unchanged. The refused ones hold a
  // lone surrogate or a `__proto__` key, and the page must get the transport error in their place.
  const Case cases[] = {
      {"a script end tag, line separators and a surrogate pair",
       R"({"type":"run.log","project":"/p","line":")" + breakout + "\xE2\x80\xA8 \xE2\x80\xA9" + R"(","emoji":"\ud83d\ude00"})",
       true},
      {"carriage returns between tokens", "{\"type\":\"run.log\",\r\"line\":\"a\"\r}", true},
      {"a lone surrogate escape", R"({"type":"run.log","line":"\ud800)" + breakout + R"("})", false},
      {"a key __proto__ twice in one object", R"({"type":"run.log","line":{"__proto__":{"broken":true},"__proto__":{}}})", false},
      {"a key __proto__ that the page would read through",
       R"({"__proto__":{"type":"run.finished","project":"/B","status":"finished","sessionId":"s-victim"}})", false},
  };
  for (const Case& c : cases) {
    // No commands and no core are needed, since the line is handed directly to the app.
    CommandHarness harness{std::vector<CommandSpec>{}};
    handle_core_line(harness.app(), c.line);
    auto events = harness.events();
    ASSERT_EQ(events.size(), 1u) << c.name;
    const std::string& text = events[0].payload_text;
    for (const char* line_end : {"\r", "\n", "\xE2\x80\xA8", "\xE2\x80\xA9"})
      EXPECT_EQ(text.find(line_end), std::string::npos) << c.name << ": an event stream or an older engine ends a line there";

    // A new page for each case keeps `received` and `window.broken` free of the previous one; the
    // expected text "1 undefined" depends on it.
    PageScript page;
    EXPECT_EQ(page.receive({event_entry("core://event", text)}), std::nullopt) << c.name;
    EXPECT_EQ(page.value_of("received.length + ' ' + window.broken"), "1 undefined") << c.name;
    if (c.delivered) {
      // The delivered text may differ from the line in its escapes, so the values are compared:
      // what the page received against what the engine parses from the raw line.
      EXPECT_EQ(page.value_of("received[0]"), page.parsed(c.line)) << c.name;
    } else {
      EXPECT_EQ(page.value_of("JSON.parse(received[0]).context"), "transport") << c.name;
      EXPECT_EQ(page.value_of("JSON.parse(received[0]).message.startsWith('linha inválida do sidecar: ')"), "true")
          << c.name << ": " << text;
    }
  }
}

TEST(CoreLine, ReadsWhatJsonParseReadsAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string line;
    bool read;
    std::optional<std::string_view> project;
  };
  // The reader is stricter than JSON.parse: it also refuses a `__proto__` key at any depth or
  // spelling, lone surrogates and numbers beyond a double. Integers beyond 64 bits are still read.
  // With a repeated key the last one counts, so a project of 7 after "/p" leaves no project, as 7
  // is not text.
  const Case cases[] = {
      {"an integer beyond 64 bits", R"({"n":18446744073709551616,"project":"/p"})", true, "/p"},
      {"integers beyond 64 bits below zero and in arrays", "[-9223372036854775809,[100000000000000000000]]", true, std::nullopt},
      {"digits in text stay text", R"({"project":"12 \" 3","n":123456789012345678901234567890})", true, "12 \" 3"},
      {"a later duplicate wins", R"({"project":"/p","project":7})", true, std::nullopt},
      {"a key __proto__ once", R"({"__proto__":{},"project":"/p"})", false, std::nullopt},
      {"a key __proto__ deep in an array", R"({"project":"/p","a":[1,{"b":{"__proto__":null}}]})", false, std::nullopt},
      {"a key __proto__ written with escapes", R"({"project":"/p","\u005f_proto__":{}})", false, std::nullopt},
      {"__proto__ as text, not a key", R"({"project":"/p","a":"__proto__"})", true, "/p"},
      {"an integer beyond a double", "{\"n\":1" + std::string(310, '0') + "}", false, std::nullopt},
      {"a fraction beyond a double", R"({"n":1.8e308})", false, std::nullopt},
      {"a leading zero before many digits", R"({"n":012345678901234567890})", false, std::nullopt},
      {"a low surrogate escape alone", R"(["\udc00"])", false, std::nullopt},
      {"ill-formed UTF-8", "[\"\xC3\"]", false, std::nullopt},
      {"a key __proto__ twice", R"([{"a":{"__proto__":1,"b":{},"__proto__":2}}])", false, std::nullopt},
      {"two values", R"({} {})", false, std::nullopt},
  };
  for (const Case& c : cases) {
    auto message = read_core_line(c.line);
    ASSERT_EQ(message.ok(), c.read) << c.name;
    if (message) {
      EXPECT_EQ(message->project, c.project) << c.name;
    }
  }
}

TEST(CoreLine, ABatchOfLinesReachesThePageWholeAndInOrder) {
  PageScript page;
  std::vector<std::string> entries;
  // The second line contains a bracket followed by a quote, which would end a plain raw string,
  // hence the delimiter `x`. The third is an array, showing that an entry need not be an object.
  for (const char* line : {R"({"type":"run.log","n":1})", R"x({"type":"run.log","n":2,"s":"e(\")"})x", R"([3])"})
    entries.push_back(event_entry("core://event", line));
  EXPECT_EQ(page.receive(entries), std::nullopt);
  EXPECT_EQ(page.value_of("received.join(' ')"), R"x({"type":"run.log","n":1} {"type":"run.log","n":2,"s":"e(\")"} [3])x");
}

TEST(CoreLine, ABatchBeforeThePageListensIsDroppedQuietly) {
  PageScript page;
  // The listener is kept in a variable so that the same one can be put back after the batch that
  // finds none.
  ASSERT_EQ(page.run("var listener = window.__KORVANE_EVENT__; delete window.__KORVANE_EVENT__;"), std::nullopt);
  EXPECT_EQ(page.receive({event_entry("core://event", R"({"n":1})")}), std::nullopt);
  ASSERT_EQ(page.run("window.__KORVANE_EVENT__ = listener;"), std::nullopt);
  // Just the second batch arrives: the first was dropped and not queued, and the receiver looks
  // for the listener anew with each batch.
  EXPECT_EQ(page.receive({event_entry("core://event", R"({"n":2})")}), std::nullopt);
  EXPECT_EQ(page.value_of("received.join(' ')"), R"({"n":2})");
}

TEST(CoreLine, AHugeLineLeavesNoBufferOfItsSizeBehind) {
  // One small line is read first so that the baseline includes what the reader keeps in normal
  // use.
  ASSERT_TRUE(read_core_line(R"({"type":"run.log"})").ok());
  const std::size_t small = core_line_reader_bytes();
  const std::string huge = R"({"type":"run.log","line":")" + std::string(8 * 1024 * 1024, 'x') + R"("})";
  ASSERT_TRUE(read_core_line(huge).ok());
  // The size is taken after one more small line, so the reader may still hold the large buffer
  // until its next line, but no longer.
  ASSERT_TRUE(read_core_line(R"({"type":"run.log"})").ok());
  EXPECT_LE(core_line_reader_bytes(), small) << "bytes kept after a huge line";
}

TEST(CoreLine, ALongLineOfIntegersBeyond64BitsIsRefusedAsTooCostly) {
  // Each entry takes 31 bytes, so 2 MiB hold about 67,650 integers that do not fit in 64 bits. The
  // line is far below the 16 MiB limit, so the refusal must come from the cost of reading it and
  // not from its length.
  std::string line = R"({"type":"run.log","n":[)";
  while (line.size() < 2 * 1024 * 1024) line += "123456789012345678901234567890,";
  // The final 1 follows the last comma, which keeps the line valid JSON; otherwise it could be
  // refused for its syntax.
  line += "1]}";
  auto message = read_core_line(line);
  ASSERT_FALSE(message.ok());
  EXPECT_NE(message.error().find("custaria demais"), std::string::npos) << message.error();
  EXPECT_TRUE(read_core_line(R"({"type":"run.log","n":[123456789012345678901234567890]})").ok()) << "a short one is read";
}

TEST(CoreLine, ThePageSafeTextHoldsTheSameValue) {
  // A carriage return between tokens becomes a space, and the two line separators become escapes.
  // The ellipsis and dash in the third row begin with the same two bytes, E2 80, as the
  // separators, so the third byte must be checked before anything is replaced.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"a\":1,\r\"b\":\"x\"}", "{\"a\":1, \"b\":\"x\"}"},
      {"[\"\xE2\x80\xA8-\xE2\x80\xA9\"]", "[\"\\u2028-\\u2029\"]"},
      {"[\"\xE2\x80\xA6\xE2\x80\x94\"]", "[\"\xE2\x80\xA6\xE2\x80\x94\"]"},
      {"{\"a\":\"b\"}", "{\"a\":\"b\"}"},
  };
  PageScript page;
  for (const auto& [line, safe] : cases) {
    std::string text = line;
    // The text is changed in place, so the test works on a copy and keeps the original line for
    // comparing values.
    make_page_safe(text);
    EXPECT_EQ(text, safe);
    EXPECT_EQ(page.parsed(text), page.parsed(line)) << safe;
  }
}

}  // namespace
}  // namespace korvane::testing
