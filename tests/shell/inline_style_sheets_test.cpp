#include <map>
#include <string>

#include <gtest/gtest.h>

#include "shell/inline_style_sheets.h"

namespace korvane {
namespace {

std::string page_with(const std::string& head) {
  return "<!doctype html><html><head>" + head + "</head><body><div id=\"root\"></div></body></html>";
}

TEST(InlineStyleSheets, WritesAnOwnSheetInPlaceOfItsLinkAndKeepsTheLinkWhenTheSheetCannotStandInThePage) {
  const std::string script = "<script type=\"module\" crossorigin src=\"/assets/index-1.js\"></script>";
  const std::map<std::string, std::string> files{
      {"/assets/plain.css", "body{margin:0}"},
      {"/assets/fonts.css", "@font-face{src:url(/assets/f.woff2)}.a{background:url( \"data:image/png;base64,AA\")}"},
      {"/assets/marker.css", ".m{mask:url(#shape)}"},
      {"/assets/closes.css", ".x::after{content:\"</STYLE>\"}"},
      {"/assets/relative.css", "@font-face{src:url(f.woff2)}"},
      {"/assets/quoted-relative.css", "@font-face{src:url('./f.woff2')}"},
      {"/assets/other-host.css", "@font-face{src:url(//cdn.example/f.woff2)}"},
      {"/assets/imports.css", "@import \"/assets/plain.css\";"},
  };
  const InterfaceFileReader read = [&](const std::string& path) -> std::optional<std::string> {
    const auto found = files.find(path);
    return found == files.end() ? std::nullopt : std::optional(found->second);
  };
  struct Case {
    const char* name;
    std::string link;
    std::string expected;  // empty: the link stays
  };
  const Case cases[] = {
      {"own sheet", "<link rel=\"stylesheet\" crossorigin href=\"/assets/plain.css\">", "<style>body{margin:0}</style>"},
      {"absolute font and data address", "<LINK REL=\"StyleSheet\" href=\"/assets/fonts.css\">",
       "<style>" + files.at("/assets/fonts.css") + "</style>"},
      {"fragment address", "<link rel=\"stylesheet\" href=\"/assets/marker.css\">", "<style>.m{mask:url(#shape)}</style>"},
      {"sheet that would end the element", "<link rel=\"stylesheet\" href=\"/assets/closes.css\">", ""},
      {"relative font address", "<link rel=\"stylesheet\" href=\"/assets/relative.css\">", ""},
      {"quoted relative address", "<link rel=\"stylesheet\" href=\"/assets/quoted-relative.css\">", ""},
      {"address on another host", "<link rel=\"stylesheet\" href=\"/assets/other-host.css\">", ""},
      {"imported sheet", "<link rel=\"stylesheet\" href=\"/assets/imports.css\">", ""},
      {"missing sheet", "<link rel=\"stylesheet\" href=\"/assets/missing.css\">", ""},
      {"sheet on another origin", "<link rel=\"stylesheet\" href=\"//cdn.example/plain.css\">", ""},
      {"not a sheet", "<link rel=\"icon\" href=\"/assets/plain.css\">", ""},
      {"alternate sheet", "<link rel=\"alternate stylesheet\" href=\"/assets/plain.css\">", ""},
  };
  for (const auto& c : cases) {
    const std::string expected = c.expected.empty() ? c.link : c.expected;
    EXPECT_EQ(inline_style_sheets(page_with(script + c.link + "<title>K</title>"), read),
              page_with(script + expected + "<title>K</title>"))
        << c.name;
  }
}

TEST(InlineStyleSheets, WritesEverySheetInItsOwnPlace) {
  const InterfaceFileReader read = [](const std::string& path) -> std::optional<std::string> {
    return path == "/a.css" ? std::optional<std::string>(".a{}") : std::optional<std::string>(".b{}");
  };
  EXPECT_EQ(inline_style_sheets(page_with("<link rel=\"stylesheet\" href=\"/a.css\"><meta name=\"x\">"
                                          "<link rel=\"stylesheet\" href=\"/b.css\">"),
                                read),
            page_with("<style>.a{}</style><meta name=\"x\"><style>.b{}</style>"));
  EXPECT_EQ(inline_style_sheets("<head><link rel=\"stylesheet\" href=\"/a.css\"", read),
            "<head><link rel=\"stylesheet\" href=\"/a.css\"")
      << "an unfinished tag stays as it is";
}

}  // namespace
}  // namespace korvane
